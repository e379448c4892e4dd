import QtQuick
import QtQuick.Controls
import "../MyStyle"
import "../MyStyle/Style"

// Playback bar at the bottom of the main screen: a frame
// slider with the frame number in a bubble on its handle, and previous,
// play/pause, next and speed buttons. Shown while a file plays back, unless
// the operator hid it with a single click on the image (toggleShown).
Rectangle {
    id: bar

    property var center
    // Index of the last frame (sigTotalFrame) and of the frame shown (sigCurFrame).
    property int total: 0
    property int current: 0
    property bool paused: false
    property real speed: 1
    property bool hiddenByOperator: false
    readonly property real buttonSize: Math.max(24, height - sliderRow.height - 6)

    // The speed after s: 1, 2, 4, 0.25, 0.5, 1, ...
    function nextSpeed(s) {
        return s >= 4 ? 0.25 : s * 2
    }

    function toggleShown() {
        hiddenByOperator = !hiddenByOperator
    }

    function play() {
        paused = false
        center.sigPause(false)
    }

    function pause() {
        paused = true
        center.sigPause(true)
    }

    // A double click on the image.
    function togglePlay() {
        if (paused)
            play()
        else
            pause()
    }

    function goTo(frame) {
        pause()
        center.sigGotoFrame(frame)
    }

    function stepBy(delta) {
        goTo(Math.round(slider.value) + delta)
    }

    function changeSpeed() {
        speed = nextSpeed(speed)
        center.sigReadFileRate(speed)
    }

    objectName: "playbackBar"
    color: Qt.rgba(Style.background.r, Style.background.g, Style.background.b, Style.playbackBarOpacity)
    visible: center.isReadingFile && !hiddenByOperator

    Connections {
        target: bar.center
        function onSigTotalFrame(inTotalFrame) {
            bar.total = Math.max(0, parseInt(inTotalFrame) || 0)
        }
        function onSigCurFrame(inCurFrame) {
            bar.current = parseInt(inCurFrame) || 0
        }
        function onIsReadingFileChanged() {
            if (bar.center.isReadingFile) {
                bar.hiddenByOperator = false
                bar.total = 0
                bar.current = 0
            }
        }
    }

    // Clicks on the bar stay with the bar and do not reach the image below.
    MouseArea {
        anchors.fill: parent
    }

    Item {
        id: sliderRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: Math.max(16, bar.height * 0.32)

        StyledSlider {
            id: slider
            objectName: "playbackSlider"
            anchors.fill: parent
            from: 0
            to: Math.max(bar.total, 0)
            stepSize: 1
            snapMode: Slider.SnapAlways
            // Follows the frames played, unless the operator holds the handle.
            value: bar.current
            onMoved: {
                bar.current = Math.round(value)
                bar.goTo(bar.current)
            }
            onPressedChanged: {
                if (!pressed)
                    value = Qt.binding(() => bar.current)
            }

            Rectangle {
                objectName: "frameBubble"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.top
                anchors.bottomMargin: 4
                width: bubbleText.implicitWidth + 12
                height: bubbleText.implicitHeight + 4
                radius: 4
                color: Style.menuBackground
                border.color: Style.buttonEdgeChecked
                Text {
                    id: bubbleText
                    objectName: "frameBubbleText"
                    anchors.centerIn: parent
                    text: Math.round(slider.value)
                    color: Style.menuText
                    font.pixelSize: Style.bubblePixelSize
                }
            }
        }
    }

    Row {
        anchors.top: sliderRow.bottom
        anchors.topMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        ToolIconButton {
            objectName: "previousFrameButton"
            width: bar.buttonSize
            height: bar.buttonSize
            enabled: bar.paused
            iconSource: Qt.resolvedUrl("../image/frame_previous.svg")
            tipText: qsTr("上一帧")
            onClicked: bar.stepBy(-1)
        }
        ToolIconButton {
            objectName: "playButton"
            width: bar.buttonSize
            height: bar.buttonSize
            visible: bar.paused
            iconSource: Qt.resolvedUrl("../image/play.svg")
            tipText: qsTr("播放")
            onClicked: bar.play()
        }
        ToolIconButton {
            objectName: "pauseButton"
            width: bar.buttonSize
            height: bar.buttonSize
            visible: !bar.paused
            iconSource: Qt.resolvedUrl("../image/pause.svg")
            tipText: qsTr("暂停")
            onClicked: bar.pause()
        }
        ToolIconButton {
            objectName: "nextFrameButton"
            width: bar.buttonSize
            height: bar.buttonSize
            enabled: bar.paused
            iconSource: Qt.resolvedUrl("../image/frame_next.svg")
            tipText: qsTr("下一帧")
            onClicked: bar.stepBy(1)
        }
        ToolIconButton {
            objectName: "speedButton"
            width: bar.buttonSize
            height: bar.buttonSize
            iconSource: Qt.resolvedUrl("../image/speed.svg")
            tipText: qsTr("倍速")
            onClicked: bar.changeSpeed()

            Text {
                objectName: "speedLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: parent.height * 0.12
                text: bar.speed + "×"
                color: Style.speedText
                font.pixelSize: Math.max(10, parent.height * 0.3)
                font.bold: true
            }
        }
    }
}
