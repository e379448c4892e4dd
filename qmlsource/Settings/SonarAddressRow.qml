import QtQuick
import "../MyStyle/Style"

// The head's own fixed address. Changing it is confirmed in the warning
// dialog, whose "OK" sends the pending address; it is refused while the
// sonar is started and when the text is not an address.
InputRow {
    id: row

    property var center
    property var toolBar
    property var warningDialog
    property var noticeDialog

    function submit(address) {
        if (!Validators.isAddress(address)) {
            warningDialog.showTips(qsTr("提示"), qsTr("ip地址格式错误，例如：192.168.1.100"))
        } else if (toolBar.m_start) {
            noticeDialog.show(qsTr("警告"), qsTr("启动状态下无法修改ip！"))
        } else {
            warningDialog.askDefaultIp(qsTr("提示"), qsTr("此操作会修改声纳设备的ip！"), address)
        }
    }

    label: qsTr("声呐静态IP：")
    maximumLength: 15
    modelText: center.dstIp
    onSubmitted: (text) => submit(text)
}
