import QtQuick
import QtQuick.Controls
import "../MyStyle/Style"

// A settings tab whose rows scroll when the panel is lower than they are,
// so that the last rows stay reachable in a low window.
Flickable {
    id: page

    // Width of the panel, for the scroll bar.
    property real panelWidth: width
    // Width left to the rows beside the scroll bar.
    readonly property real rowsWidth: width - panelWidth * 0.03

    contentWidth: width
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        objectName: page.objectName + ".scrollBar"
        anchors.top: page.top
        anchors.right: page.right
        anchors.bottom: page.bottom
        width: page.panelWidth * (hovered || pressed ? 0.03 : 0.02)
        padding: 1
        policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        contentItem: Rectangle {
            radius: width / 2
            color: scrollBar.pressed ? Style.background : Style.switchOn
        }
        background: Rectangle {
            color: Style.switchOff
        }
    }
}
