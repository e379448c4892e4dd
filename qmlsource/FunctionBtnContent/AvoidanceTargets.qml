import QtQml

// The obstacle targets of the latest message ("x,y,strength" parts joined by
// ";"), for the avoidance table and canvas. A part without three values is
// skipped; such parts are logged at once and then summed every ten seconds.
QtObject {
    id: targets

    // Each target: x and y as texts with 2 decimals (metres), strength as a number.
    property var list: []
    property int unlogged: 0

    function parse(text) {
        const found = []
        let skipped = 0
        if (text.length > 0) {
            for (const part of text.split(";")) {
                const f = part.split(",")
                if (f.length < 3) {
                    ++skipped
                    continue
                }
                found.push({ "x": Number(f[0]).toFixed(2), "y": Number(f[1]).toFixed(2), "strength": parseInt(f[2]) })
            }
        }
        return { "targets": found, "skipped": skipped }
    }

    function update(text) {
        const parsed = parse(text)
        list = parsed.targets
        if (parsed.skipped === 0)
            return
        unlogged += parsed.skipped
        if (!logTimer.running)
            logSkipped()
    }

    function logSkipped() {
        console.log(lcInterface, "避碰目标信息有误，不足3 个", "×" + unlogged)
        unlogged = 0
        logTimer.start()
    }

    property Timer logTimer: Timer {
        interval: 10000
        onTriggered: {
            if (targets.unlogged > 0)
                targets.logSkipped()
        }
    }

    property LoggingCategory lcInterface: LoggingCategory {
        name: "orv.interface"
    }
}
