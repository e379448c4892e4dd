import QtQuick
import "../MyStyle"
import "../MyStyle/Style"

// Label and one button at the right, at least buttonWidth wide and as wide as
// its text; items declared inside sit left of it.
Item {
    id: row

    property alias label: caption.text
    property alias buttonText: button.text
    property real buttonWidth: Style.setButtonWidth
    default property alias extras: extraRow.data
    readonly property alias button: button

    signal pressed()

    implicitHeight: Style.rowHeight

    RowLabel {
        id: caption
    }

    Row {
        id: extraRow
        anchors.right: button.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }

    SetButton {
        id: button
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(row.buttonWidth, contentItem.implicitWidth + leftPadding + rightPadding + 8)
        onClicked: row.pressed()
    }
}
