import QtQuick
import "../MyStyle/Style"

// The mark on the picture while the stream is recorded: a red "REC" with
// the time since the recording started and the size written so far, so that
// a recording is never mistaken for live viewing.
Rectangle {
    id: badge

    property var center
    readonly property bool recording: center.isSavingFile
    property double startedAt: 0
    property int elapsedSeconds: 0
    readonly property string elapsedText: clock(elapsedSeconds)
    readonly property string sizeText: size(center.savedBytes)

    function clock(seconds) {
        const two = (n) => (n < 10 ? "0" : "") + n
        return two(Math.floor(seconds / 3600)) + ":" + two(Math.floor(seconds / 60) % 60) + ":" + two(seconds % 60)
    }

    function size(bytes) {
        if (bytes >= 1024 * 1024 * 1024)
            return (bytes / (1024 * 1024 * 1024)).toFixed(2) + " GB"
        return (bytes / (1024 * 1024)).toFixed(1) + " MB"
    }

    function tick() {
        elapsedSeconds = Math.floor((Date.now() - startedAt) / 1000)
    }

    visible: recording
    width: row.implicitWidth + 16
    height: row.implicitHeight + 8
    radius: height / 2
    color: Style.recordBadge
    border.color: Style.text

    onRecordingChanged: {
        if (recording) {
            startedAt = Date.now()
            elapsedSeconds = 0
        }
    }

    // Counted from the clock, so that a busy window does not slow it.
    Timer {
        interval: 500
        repeat: true
        running: badge.recording
        onTriggered: badge.tick()
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            radius: 6
            color: Style.text
        }
        Text {
            objectName: "recordingBadgeText"
            text: "REC  " + badge.elapsedText + "  " + badge.sizeText
            color: Style.text
            font.pixelSize: Style.listPixelSize
            font.bold: true
        }
    }
}
