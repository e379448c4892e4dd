import QtQuick
import QtQuick.Controls
import "Style"

// Application-modal question before a calibration; "Yes" runs the action the
// opener handed over.
Dialog {
    id: dialog

    property var action: null

    function ask(inAction) {
        action = inAction
        open()
    }

    anchors.centerIn: parent
    width: 420
    modal: true
    title: qsTr("确认校准")
    standardButtons: Dialog.Yes | Dialog.No

    Label {
        width: parent.width
        text: qsTr("确定要开始校准?这将需要100秒,在此过程中将无法进行任何操作!")
        wrapMode: Text.Wrap
        font.pixelSize: Style.listPixelSize
    }

    onAccepted: {
        if (action)
            action()
        action = null
    }
    onRejected: action = null
}
