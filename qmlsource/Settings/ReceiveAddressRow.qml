import QtQuick
import "../MyStyle"
import "../MyStyle/Style"

// Where the head sends its data: address and port on two lines, sent
// together. While either input has the focus, both keep what the operator
// typed.
Item {
    id: row

    property var center
    property var cmdDialog
    property var warningDialog
    readonly property bool editing: ipInput.activeFocus || portInput.activeFocus
    readonly property alias ipInput: ipInput
    readonly property alias portInput: portInput
    readonly property alias setButton: setButton

    function submit() {
        if (Validators.isAddress(ipInput.text))
            cmdDialog.ipAndPortSetting(ipInput.text, portInput.text)
        else
            warningDialog.showTips(qsTr("提示"), qsTr("ip地址格式错误，例如：192.168.1.100"))
    }

    implicitHeight: 2 * Style.rowHeight

    RowLabel {
        id: ipLabel
        text: qsTr("接收IP：")
    }
    StyledInput {
        id: ipInput
        anchors.left: ipLabel.right
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: ipLabel.verticalCenter
        maximumLength: 15
        font.pixelSize: Style.setButtonPixelSize
        holding: row.editing
        modelText: row.center.hostIp
    }

    RowLabel {
        id: portLabel
        anchors.top: ipLabel.bottom
        text: qsTr(" 端口：")
    }
    StyledInput {
        id: portInput
        anchors.left: portLabel.right
        anchors.right: setButton.left
        anchors.rightMargin: 4
        anchors.verticalCenter: portLabel.verticalCenter
        maximumLength: 5
        font.pixelSize: Style.setButtonPixelSize
        holding: row.editing
        modelText: row.center.hostUdpPort
        acceptable: Validators.isPort(text)
    }
    SetButton {
        id: setButton
        anchors.right: parent.right
        anchors.rightMargin: Style.rowMargin
        anchors.verticalCenter: portLabel.verticalCenter
        enabled: portInput.acceptable
        onClicked: row.submit()
    }
}
