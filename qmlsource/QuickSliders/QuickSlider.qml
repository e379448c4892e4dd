import QtQuick
import QtQuick.Controls
import "../MyStyle"
import "../MyStyle/Style"

// One quick slider: an icon with a tooltip, a step button on each side
// (red while hovered), the slider and a yellow readout. It reports a value
// only when the operator lets go after moving it (chosen) or presses a step
// button (stepped); values set by the program (setValue) report nothing.
Row {
    id: row

    property url iconSource
    property string tipText
    property real trackWidth: 300
    property string readout
    property bool readoutVisible: true
    property alias from: slider.from
    property alias to: slider.to
    property alias stepSize: slider.stepSize
    readonly property alias value: slider.value
    // The operator holds the handle.
    readonly property alias dragging: slider.pressed

    signal chosen(real value)
    signal stepped(int direction)

    function setValue(v) {
        slider.value = v
    }

    spacing: 2
    opacity: enabled ? 1.0 : Style.disabledOpacity

    Image {
        id: icon
        width: row.height
        height: row.height
        source: row.iconSource
        sourceSize: Qt.size(width * 2, height * 2)
        fillMode: Image.PreserveAspectFit

        HoverHandler {
            id: iconHover
        }
        ToolTip.visible: iconHover.hovered
        ToolTip.text: row.tipText
        ToolTip.delay: 400
    }

    QuickSliderStep {
        objectName: row.objectName + ".stepDown"
        size: row.height
        iconSource: "../image/step_down.svg"
        onClicked: row.stepped(-1)
    }

    StyledSlider {
        id: slider

        property bool movedWhilePressed: false

        objectName: row.objectName + ".track"
        width: row.trackWidth
        height: row.height
        snapMode: Slider.SnapAlways
        onMoved: movedWhilePressed = true
        onPressedChanged: {
            if (!pressed && movedWhilePressed) {
                movedWhilePressed = false
                row.chosen(value)
            }
        }
    }

    QuickSliderStep {
        objectName: row.objectName + ".stepUp"
        size: row.height
        iconSource: "../image/step_up.svg"
        onClicked: row.stepped(1)
    }

    Text {
        id: readoutText
        objectName: row.objectName + ".readout"
        width: row.height * 1.6
        height: row.height
        verticalAlignment: Text.AlignVCenter
        text: row.readout
        visible: row.readoutVisible
        color: Style.readout
        font.pixelSize: Math.min(Style.readoutPixelSize, row.height * 0.5)
        elide: Text.ElideRight
    }
}
