import QtQuick
import QtQuick.Controls
import "../MyStyle/Style"

// A quick slider's step button: its icon turns red while hovered.
ToolButton {
    id: control

    property real size
    property url iconSource

    width: size
    height: size
    padding: size * 0.2
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    flat: true
    background: null
    icon.source: iconSource
    icon.width: size * 0.6
    icon.height: size * 0.6
    icon.color: hovered ? Style.stepHovered : Style.text
}
