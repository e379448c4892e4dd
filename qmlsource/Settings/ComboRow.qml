import QtQuick
import QtQuick.Controls
import "../MyStyle/Style"

// Label and drop-down. While the drop-down has the focus it keeps the
// operator's choice; otherwise it shows modelIndex. A row without a model
// value (follows false) keeps the last choice, starting at chosenIndex.
// Only a choice of the operator emits chosen(), so a value the program
// shows is never sent back.
Item {
    id: row

    property alias label: caption.text
    property alias model: box.model
    property int modelIndex: -1
    property bool follows: true
    // The entry shown: the model's while the drop-down has no focus.
    property int chosenIndex: 0
    readonly property alias box: box

    signal chosen(int index)

    implicitHeight: Style.rowHeight

    Binding on chosenIndex {
        when: row.follows && !box.activeFocus
        value: row.modelIndex
        restoreMode: Binding.RestoreNone
    }

    RowLabel {
        id: caption
    }

    ComboBox {
        id: box
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * (1 - Style.labelShare) - Style.rowMargin
        font.pixelSize: Style.rowPixelSize
        currentIndex: row.chosenIndex
        // A translated list is rebuilt on a language switch; it keeps its entry.
        onModelChanged: currentIndex = Qt.binding(() => row.chosenIndex)
        onActivated: (index) => {
            row.chosenIndex = index
            row.chosen(index)
        }
    }
}
