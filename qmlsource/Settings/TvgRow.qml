import QtQuick
import "../MyStyle"
import "../MyStyle/Style"

// The manual TVG: three coefficients sent together. While any of the three
// inputs has the focus, all three keep what the operator typed.
Item {
    id: row

    property var center
    property var cmdDialog
    readonly property bool editing: a.activeFocus || b.activeFocus || c.activeFocus
    readonly property real inputWidth: (width - caption.width - setButton.width - Style.rowMargin - 12) / 3
    readonly property alias inputA: a
    readonly property alias inputB: b
    readonly property alias inputC: c
    readonly property alias setButton: setButton

    function modelText(v) {
        return center.fToFixedRemoveInvalidZeroAndDot(v, 4)
    }

    implicitHeight: Style.rowHeight

    RowLabel {
        id: caption
        text: qsTr("TVG高级：")
    }

    Row {
        anchors.left: caption.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        StyledInput {
            id: a
            width: row.inputWidth
            maximumLength: 6
            holding: row.editing
            modelText: row.modelText(row.center.TVGA)
        }
        StyledInput {
            id: b
            width: row.inputWidth
            maximumLength: 6
            holding: row.editing
            modelText: row.modelText(row.center.TVGB)
        }
        StyledInput {
            id: c
            width: row.inputWidth
            maximumLength: 6
            holding: row.editing
            modelText: row.modelText(row.center.TVGC)
        }
    }

    SetButton {
        id: setButton
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: parent.verticalCenter
        onClicked: row.cmdDialog.adtvgSetting(a.text, b.text, c.text)
    }
}
