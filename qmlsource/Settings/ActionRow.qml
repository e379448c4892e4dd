import QtQuick
import "../MyStyle/Style"

// An icon with a text that acts when the pointer is released over it.
Item {
    id: row

    property alias text: caption.text
    property alias iconSource: icon.source

    signal activated()

    implicitWidth: icon.width + caption.implicitWidth + 6
    implicitHeight: Style.actionRowHeight
    opacity: enabled ? 1.0 : Style.disabledOpacity

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 3
        color: area.containsMouse ? Style.actionHovered : "transparent"
    }
    Image {
        id: icon
        width: Style.actionRowHeight
        height: Style.actionRowHeight
        sourceSize: Qt.size(width * 2, height * 2)
    }
    Text {
        id: caption
        anchors.left: icon.right
        anchors.verticalCenter: parent.verticalCenter
        color: Style.rowText
        font.pixelSize: Style.rowPixelSize
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onReleased: (mouse) => {
            if (containsMouse)
                row.activated()
        }
    }
}
