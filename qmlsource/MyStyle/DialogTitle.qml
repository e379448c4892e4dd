import QtQuick
import "Style"

// Title bar of the dialogs and panels: white text on the window background.
// Items declared inside it (a close mark) sit on the bar.
Rectangle {
    id: bar

    property alias text: caption.text
    property alias pixelSize: caption.font.pixelSize
    property alias textColor: caption.color

    implicitHeight: Style.titleBarHeight
    color: Style.background
    radius: Style.dialogRadius

    Text {
        id: caption
        anchors.verticalCenter: parent.verticalCenter
        x: 8
        color: Style.text
        font.pixelSize: Style.titlePixelSize
    }
}
