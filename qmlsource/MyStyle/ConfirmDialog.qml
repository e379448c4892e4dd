import QtQuick
import QtQuick.Controls
import "Style"

// Question before an action that cannot be taken back (a calibration, the
// factory settings): "是" runs the action its opener handed over, "否" drops
// it. Drawn as the station's other dialogs, centred on the window.
Dialog {
    id: dialog

    property var action: null
    property string titleText
    property string messageText

    // The compass calibration's question.
    function ask(inAction) {
        confirm(qsTr("确认校准"), qsTr("确定要开始校准?这将需要100秒,在此过程中将无法进行任何操作!"), inAction)
    }

    function confirm(inTitle, inText, inAction) {
        titleText = inTitle
        messageText = inText
        action = inAction
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    modal: true
    padding: 0
    title: titleText
    closePolicy: Popup.CloseOnEscape

    onAccepted: {
        const run = action
        action = null
        if (run)
            run()
    }
    onRejected: action = null

    background: Rectangle {
        color: Style.dialogBackground
        radius: Style.dialogRadius
        border.color: Style.dialogEdge
    }

    header: DialogTitle {
        width: dialog.width
        text: dialog.titleText
    }

    contentItem: Text {
        objectName: "confirmMessage"
        padding: 16
        text: dialog.messageText
        color: Style.dialogText
        font.pixelSize: Style.dialogPixelSize
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    footer: Item {
        implicitHeight: 56
        Row {
            anchors.centerIn: parent
            spacing: 24
            Button {
                objectName: "confirmYes"
                width: 100
                text: qsTr("是")
                onClicked: dialog.accept()
            }
            Button {
                objectName: "confirmNo"
                width: 100
                text: qsTr("否")
                onClicked: dialog.reject()
            }
        }
    }
}
