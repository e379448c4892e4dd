import QtQuick

// The "✖" of title bars: red while hovered, shrinks while pressed.
Text {
    id: mark

    signal activated()

    text: "✖"
    color: area.containsMouse ? "#FF6666" : "white"
    font.pixelSize: 18
    scale: area.pressed ? 0.8 : 1.0
    Behavior on scale {
        NumberAnimation { duration: 100 }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -6
        hoverEnabled: true
        onClicked: mark.activated()
    }
}
