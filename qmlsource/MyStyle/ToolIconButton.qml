import QtQuick
import QtQuick.Controls
import "Style"

// Square icon button of the toolbar: a short press animation, half opacity
// while disabled and a spinning ring in place of the icon while busy.
AbstractButton {
    id: control

    property url iconSource
    property string tipText
    property bool busy: false

    implicitWidth: 58
    implicitHeight: 58
    opacity: enabled ? 1.0 : Style.disabledOpacity
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    ToolTip.visible: hovered && tipText.length > 0
    ToolTip.text: tipText
    ToolTip.delay: 400

    scale: pressed ? Style.pressedScale : 1.0
    Behavior on scale {
        NumberAnimation { duration: Style.pressDuration; easing.type: Style.animationEasing }
    }

    background: Rectangle {
        radius: width * 0.16
        color: control.hovered ? Style.buttonFaceHovered : Style.buttonFace
        border.color: control.checked ? Style.buttonEdgeChecked : Style.buttonEdge
        border.width: 1
    }

    contentItem: Item {
        Image {
            anchors.fill: parent
            anchors.margins: parent.width * 0.14
            source: control.iconSource
            sourceSize: Qt.size(width * 2, height * 2)
            fillMode: Image.PreserveAspectFit
            smooth: true
            visible: !control.busy
        }
        Image {
            anchors.centerIn: parent
            width: parent.width * 0.7
            height: width
            source: "../image/searching.svg"
            sourceSize: Qt.size(width * 2, height * 2)
            visible: control.busy
            RotationAnimator on rotation {
                running: control.busy
                from: 0
                to: 360
                duration: Style.spinDuration
                loops: Animation.Infinite
            }
        }
    }
}
