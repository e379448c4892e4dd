import QtQuick
import QtQuick.Controls
import "../MyStyle/Style"

// A tab of the settings panel: framed red while selected, blue otherwise.
TabButton {
    id: tab

    focusPolicy: Qt.NoFocus
    leftPadding: 4
    rightPadding: 4
    font.pixelSize: Style.rowPixelSize

    contentItem: Text {
        text: tab.text
        font: tab.font
        color: Style.rowText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
    }
    background: Rectangle {
        color: Style.settingsPage
        border.width: 2
        border.color: tab.checked ? Style.tabSelected : Style.tabIdle
    }
}
