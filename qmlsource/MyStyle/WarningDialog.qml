import QtQuick
import QtQuick.Controls
import "Style"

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

    // The result of a compass calibration or pressure zeroing (sigCompassRes).
    function showCompassResult(code) {
        const texts = [qsTr("校准指南针失败"), qsTr("校准指南针成功"), qsTr("压力归零成功")]
        showTips(qsTr("提示"), code >= 0 && code < texts.length ? texts[code] : qsTr("操作超时"))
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
        color: Style.dialogBackground
        radius: Style.dialogRadius
        border.color: Style.dialogEdge
    }

    contentItem: Column {
        DialogTitle {
            width: dialog.width
            text: dialog.titleText.length > 0 ? dialog.titleText : qsTr("提示")
        }
        Item {
            width: dialog.width
            height: dialog.height - Style.titleBarHeight - 56
            Text {
                anchors.fill: parent
                anchors.margins: 12
                text: dialog.messageText
                color: Style.dialogText
                font.pixelSize: Style.dialogPixelSize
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
