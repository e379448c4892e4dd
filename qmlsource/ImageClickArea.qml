import QtQuick

// Clicks on the picture under every control: one click, or two within
// 300 ms, reported once the interval is over.
MouseArea {
    id: area

    property int clicks: 0

    signal clickedOnce()
    signal clickedTwice()

    acceptedButtons: Qt.LeftButton
    onClicked: {
        clicks += 1
        if (!clickTimer.running)
            clickTimer.start()
    }

    Timer {
        id: clickTimer
        interval: 300
        onTriggered: {
            if (area.clicks === 1)
                area.clickedOnce()
            else if (area.clicks > 1)
                area.clickedTwice()
            area.clicks = 0
        }
    }
}
