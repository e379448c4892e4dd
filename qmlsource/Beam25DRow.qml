import QtQuick
import QtQuick.Controls
import "MyStyle"
import "MyStyle/Style"

// Label, a short input showing the model value while it has no focus, and
// "设置"; Return or the button hand the typed text on. The input and the
// button are named after the row (name + "Input", name + "Set").
Item {
    id: row

    property string name
    property alias label: caption.text
    property alias modelText: input.modelText
    readonly property bool inputFocused: input.activeFocus

    signal submitted(string text)

    implicitWidth: caption.implicitWidth + input.width + button.implicitWidth + 12
    implicitHeight: Math.max(input.implicitHeight, button.implicitHeight)

    Text {
        id: caption
        anchors.right: input.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        color: Style.text
        font.pixelSize: Style.readoutPixelSize
    }
    StyledInput {
        id: input
        objectName: row.name + "Input"
        anchors.right: button.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 70
        maximumLength: 5
        onAccepted: row.submitted(text)
    }
    SetButton {
        id: button
        objectName: row.name + "Set"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        onClicked: row.submitted(input.text)
    }
}
