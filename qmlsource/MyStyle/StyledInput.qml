import QtQuick
import QtQuick.Controls
import "Style"

// One-line input of a settings row: blue and centred, red while its text is
// not acceptable. While it holds (by default: while it has the focus) it keeps
// what the operator typed; otherwise it shows modelText. An input without a
// model value (follows false) always keeps its text.
TextField {
    id: input

    property string modelText
    property bool follows: true
    property bool holding: activeFocus
    property bool acceptable: true

    color: acceptable ? Style.inputText : Style.invalidText
    font.pixelSize: Style.rowPixelSize
    horizontalAlignment: TextInput.AlignHCenter
    leftPadding: 2
    rightPadding: 2
    selectByMouse: true

    Binding on text {
        when: input.follows && !input.holding
        value: input.modelText
        restoreMode: Binding.RestoreNone
    }
}
