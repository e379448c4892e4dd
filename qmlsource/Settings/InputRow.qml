import QtQuick
import "../MyStyle"
import "../MyStyle/Style"

// Label, input and "设置" (with an optional second button such as "自动").
// The input shows modelText unless it has the focus (see StyledInput); the
// buttons take no focus and are offered only while the text is acceptable.
Item {
    id: row

    property alias label: caption.text
    property alias modelText: field.modelText
    property alias follows: field.follows
    property alias text: field.text
    property alias maximumLength: field.maximumLength
    property alias acceptable: field.acceptable
    property string extraText
    readonly property alias field: field
    readonly property alias setButton: setButton
    readonly property alias extraButton: extraButton

    signal submitted(string text)
    signal extraPressed()

    implicitHeight: Style.rowHeight

    RowLabel {
        id: caption
    }

    StyledInput {
        id: field
        anchors.left: caption.right
        anchors.right: buttons.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        SetButton {
            id: setButton
            enabled: field.acceptable
            onClicked: row.submitted(field.text)
        }
        SetButton {
            id: extraButton
            visible: row.extraText.length > 0
            text: row.extraText
            enabled: field.acceptable
            onClicked: row.extraPressed()
        }
    }
}
