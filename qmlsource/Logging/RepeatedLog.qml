import QtQml

// A QML log line that outside input can repeat at frame rate (a range from a
// damaged header). Like the native summing log: the first occurrence is
// written at once, further ones within the following second are summed into
// one line, the newest text followed by "（重复 N 次）".
QtObject {
    id: repeated

    property int windowMs: 1000
    property string newest: ""
    property int repeats: 0

    function log(text) {
        if (window.running) {
            newest = text
            repeats += 1
            return
        }
        console.log(OrvLog.category, text)
        window.start()
    }

    property Timer window: Timer {
        interval: repeated.windowMs
        onTriggered: {
            if (repeated.repeats === 0)
                return
            console.log(OrvLog.category, repeated.newest + "（重复 " + repeated.repeats + " 次）")
            repeated.repeats = 0
            repeated.window.start()
        }
    }
}
