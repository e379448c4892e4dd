import QtQuick
import "../MyStyle"
import "../MyStyle/Style"

// Label and on/off switch. The switch shows modelValue whenever that changes;
// toggled() comes only from the operator.
Item {
    id: row

    property alias label: caption.text
    property bool modelValue: false
    readonly property alias control: control

    signal toggled(bool checked)

    function showValue(on) {
        control.checked = on
    }

    implicitHeight: Style.rowHeight
    onModelValueChanged: showValue(modelValue)
    Component.onCompleted: showValue(modelValue)

    RowLabel {
        id: caption
    }

    OnOffSwitch {
        id: control
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: parent.verticalCenter
        onToggled: row.toggled(checked)
    }
}
