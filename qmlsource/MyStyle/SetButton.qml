import QtQuick
import QtQuick.Controls
import "Style"

// The small "设置" button beside an input. It never takes the focus, so that
// pressing it leaves the input showing what the operator typed.
Button {
    implicitWidth: Style.setButtonWidth
    text: qsTr("设置")
    font.pixelSize: Style.setButtonPixelSize
    focusPolicy: Qt.NoFocus
    padding: 2
}
