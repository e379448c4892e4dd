import QtQuick
import QtQuick.Controls

// Label, a short input showing the model value while it has no focus, and a
// button; Return or the button hand the typed text on.
Item {
    id: row

    property alias label: caption.text
    property alias buttonText: button.text
    property string modelText
    readonly property bool inputFocused: input.activeFocus

    signal submitted(string text)

    implicitWidth: caption.implicitWidth + input.width + button.implicitWidth + 12
    implicitHeight: Math.max(input.implicitHeight, button.implicitHeight)

    Text {
        id: caption
        anchors.right: input.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        font.pixelSize: 18
    }
    TextField {
        id: input
        objectName: "beam25DInput"
        anchors.right: button.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 70
        maximumLength: 5
        font.pixelSize: 18
        horizontalAlignment: TextInput.AlignHCenter
        onAccepted: row.submitted(text)
        Binding on text {
            when: !input.activeFocus
            value: row.modelText
            restoreMode: Binding.RestoreNone
        }
    }
    Button {
        id: button
        objectName: "beam25DSet"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        font.pixelSize: 17
        onClicked: row.submitted(input.text)
    }
}
