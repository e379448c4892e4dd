import QtQuick
import QtQuick.Controls
import "Style"

// A small modal notice with one "OK" button, for refusals such as saving
// while the sonar is started.
Popup {
    id: dialog

    property string titleText
    property string messageText

    function show(inTitle, inText) {
        titleText = inTitle
        messageText = inText
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 300
    height: 150
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Style.dialogBackground
        radius: Style.dialogRadius
        border.color: Style.dialogEdge
    }

    contentItem: Column {
        DialogTitle {
            width: dialog.width
            text: dialog.titleText
        }
        Text {
            width: dialog.width
            height: dialog.height - Style.titleBarHeight - 48
            padding: 8
            text: dialog.messageText
            color: Style.dialogText
            font.pixelSize: Style.dialogPixelSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
