import QtQuick
import QtQuick.Controls
import "Style"

// The station's message box, centred on the window. A message has only
// "OK". A question (ask) has "OK" and "Cancel", and its "OK" runs the action
// handed over with it; a message shown while the question is open replaces
// it and drops the action, so that "OK" on another text confirms nothing.
Popup {
    id: dialog

    property var cmdDialog
    property string titleText
    property string messageText
    // The sonar address the open question would send as the head's default.
    property string pendingIp
    // What "OK" runs; null while a message is shown.
    property var pendingAction: null
    // A failure rather than information: the title carries the alarm mark.
    property bool isWarning: false
    readonly property bool asking: pendingAction !== null

    function showTips(inTitle, inText, inWarning) {
        pendingAction = null
        pendingIp = ""
        titleText = inTitle
        messageText = inText
        isWarning = inWarning === true
        open()
    }

    function ask(inTitle, inText, inAction) {
        showTips(inTitle, inText, false)
        pendingAction = inAction
    }

    // The question before the head's fixed address is changed.
    function askDefaultIp(inTitle, inText, address) {
        ask(inTitle, inText, function () { dialog.cmdDialog.setDevDefaultIp(address) })
        pendingIp = address
    }

    // The result of a compass calibration or pressure zeroing (sigCompassRes).
    function showCompassResult(code) {
        const texts = [qsTr("校准指南针失败"), qsTr("校准指南针成功"), qsTr("压力归零成功")]
        const known = code >= 0 && code < texts.length
        showTips(qsTr("提示"), known ? texts[code] : qsTr("操作超时"), !known || code === 0)
    }

    function confirm() {
        const action = pendingAction
        close()
        if (action)
            action()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 300
    height: 240
    // Above the busy cover, whose end it often reports.
    z: 2
    modal: true
    dim: false
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onClosed: {
        pendingIp = ""
        pendingAction = null
    }

    background: Rectangle {
        color: Style.dialogBackground
        radius: Style.dialogRadius
        border.color: Style.dialogEdge
    }

    contentItem: Column {
        DialogTitle {
            objectName: "warningTitle"
            width: dialog.width
            text: (dialog.isWarning ? "⚠ " : "") + (dialog.titleText.length > 0 ? dialog.titleText : qsTr("提示"))
            textColor: dialog.isWarning ? Style.alarm : Style.text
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
        // Anchored rather than in a row, so that "OK" is in its place as
        // soon as "Cancel" comes or goes.
        Item {
            width: dialog.width
            height: 56
            Button {
                objectName: "okButton"
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: dialog.asking ? -62 : 0
                text: "OK"
                width: 100
                onClicked: dialog.confirm()
            }
            Button {
                objectName: "cancelButton"
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 62
                text: "Cancel"
                width: 100
                visible: dialog.asking
                onClicked: dialog.close()
            }
        }
    }
}
