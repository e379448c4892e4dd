import QtQuick
import "../MyStyle/Style"

// Transmit power: 0 to 100, or 255 for automatic. A value the head would not
// take is drawn red and cannot be sent. Whatever is sent becomes the
// toolbar's transmitter state.
InputRow {
    id: row

    property var center
    property var cmdDialog
    property var toolBar

    function send(text) {
        cmdDialog.txSetting(text)
        toolBar.emitText = parseInt(text)
    }

    label: qsTr("发射功率：")
    maximumLength: 10
    modelText: String(center.power)
    acceptable: Validators.isTransmitPower(text)
    extraText: qsTr("自动")
    onSubmitted: (text) => send(text)
    onExtraPressed: send("255")
}
