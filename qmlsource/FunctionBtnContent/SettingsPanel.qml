import QtQuick
import "../MyStyle"

// Frame of the settings panel that slides in from the right.
Rectangle {
    id: panel

    signal closeRequested()

    color: "#729cd1"
    clip: true

    Rectangle {
        id: titleBar
        width: parent.width
        height: 40
        color: "#001d41"
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(" 设置")
            color: "white"
            font.pixelSize: 20
        }
        CloseMark {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onActivated: panel.closeRequested()
        }
    }
}
