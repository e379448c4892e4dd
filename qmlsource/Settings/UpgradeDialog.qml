import QtQuick
import QtQuick.Controls
import "../MyStyle"
import "../MyStyle/Style"

// Progress of a sonar program upgrade: 650 steps of 20 ms (13 s, counted
// from the clock so that a busy window does not stretch them) while the head
// takes its new program, then the request to power it on again and "OK".
// The bar does not finish while the file is still being sent, and a failed
// upload (the façade drops isUpdateApp) ends it with the failure text.
Popup {
    id: dialog

    property var cmdDialog
    property var blockingMask
    readonly property int steps: 650
    property int stepInterval: 20
    property int progress: 0
    property double startedAt: 0
    property bool finished: false
    property bool failed: false
    // The file is still on its way to the head (it is when the dialog opens).
    property bool sending: false
    readonly property int percent: Math.floor(progress / steps * 100)
    readonly property string message: failed ? qsTr("程序升级失败，请重试")
                                    : finished ? qsTr("程序升级已完成，请重新上电")
                                    : qsTr("正在升级程序，请稍候")

    function step() {
        const due = Math.min(steps, Math.floor((Date.now() - startedAt) / stepInterval))
        progress = sending ? Math.min(due, steps - 1) : due
        if (progress >= steps) {
            ticker.stop()
            finished = true
            cmdDialog.isUpdateApp = false
        }
    }

    function fail() {
        ticker.stop()
        failed = true
    }

    objectName: "upgradeDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 400
    height: 200
    // Above the busy cover it opens.
    z: 1
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose

    onOpened: {
        progress = 0
        finished = false
        failed = false
        sending = true
        startedAt = Date.now()
        blockingMask.open()
        ticker.start()
    }
    onClosed: {
        ticker.stop()
        progress = 0
        blockingMask.close()
    }

    Timer {
        id: ticker
        interval: dialog.stepInterval
        repeat: true
        onTriggered: dialog.step()
    }

    Connections {
        target: dialog.cmdDialog
        function onIsUpdateAppChanged() {
            if (dialog.visible && !dialog.finished && !dialog.cmdDialog.isUpdateApp)
                dialog.fail()
        }
        function onSigUploadProgress(a_sent, a_total) {
            dialog.sending = a_sent < a_total
        }
    }

    background: Rectangle {
        color: Style.dialogBackground
        radius: Style.dialogRadius
        border.color: Style.dialogEdge
    }

    contentItem: Column {
        spacing: 12

        DialogTitle {
            width: dialog.width
            text: qsTr(" 升级程序")
        }
        Text {
            objectName: "upgradeMessage"
            width: dialog.width
            text: dialog.message
            color: Style.dialogText
            font.pixelSize: Style.listPixelSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            ProgressBar {
                width: dialog.width * 0.7
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: dialog.steps
                value: dialog.progress
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.percent + "%"
                color: Style.dialogText
                font.pixelSize: Style.listPixelSize
            }
        }
        Button {
            objectName: "upgradeOk"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            text: "OK"
            visible: dialog.finished || dialog.failed
            onClicked: dialog.close()
        }
    }
}
