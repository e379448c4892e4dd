import QtQuick
import "Style"

// The "✖" of title bars: red while hovered, shrinks while pressed.
Text {
    id: mark

    signal activated()

    text: "✖"
    color: area.containsMouse ? Style.closeMarkHovered : Style.text
    font.pixelSize: Style.titlePixelSize
    scale: area.pressed ? Style.closeMarkPressedScale : 1.0
    Behavior on scale {
        NumberAnimation { duration: Style.closeMarkDuration }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -6
        hoverEnabled: true
        onClicked: mark.activated()
    }
}
