import QtQuick
import QtQuick.Controls

// Centred warning with "OK" and "Cancel". A sonar address left pending by the
// opener is sent as the head's new default address when "OK" is chosen.
Popup {
    id: dialog

    property var cmdDialog
    property string titleText
    property string messageText
    property string pendingIp

    function showTips(inTitle, inText) {
        titleText = inTitle
        messageText = inText
        open()
    }

    width: 300
    height: 240
    anchors.centerIn: parent
    modal: true
    dim: false
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onClosed: pendingIp = ""

    background: Rectangle {
        color: "#e9eef6"
        radius: 6
        border.color: "#4b627f"
    }

    contentItem: Column {
        Rectangle {
            width: dialog.width
            height: 36
            color: "#001d41"
            radius: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                text: dialog.titleText.length > 0 ? dialog.titleText : qsTr("提示")
                color: "white"
                font.pixelSize: 18
            }
        }
        Item {
            width: dialog.width
            height: dialog.height - 36 - 56
            Text {
                anchors.fill: parent
                anchors.margins: 12
                text: dialog.messageText
                font.pixelSize: 18
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            height: 56
            Button {
                objectName: "okButton"
                text: "OK"
                width: 100
                onClicked: {
                    if (dialog.pendingIp.length > 0)
                        dialog.cmdDialog.setDevDefaultIp(dialog.pendingIp)
                    dialog.close()
                }
            }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                width: 100
                onClicked: dialog.close()
            }
        }
    }
}
