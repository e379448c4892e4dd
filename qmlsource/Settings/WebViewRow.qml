import QtQuick
import QtQuick.Controls
import "../MyStyle"
import "../MyStyle/Style"

// The browser view: its switch, where it listens ("[ADDR:]PORT"; a port
// alone listens on every address of the machine, as the data receiver
// does), the picture quality, and while it runs the address to open with its
// access token and the same address as a QR code for phones and tablets.
Column {
    id: row

    property var center

    SwitchRow {
        objectName: "webViewSwitch"
        width: row.width
        label: qsTr("网页查看：")
        modelValue: row.center.webViewOn
        onToggled: (checked) => row.center.webViewOn = checked
        HoverHandler {
            id: switchHover
        }
        ToolTip.visible: switchHover.hovered
        ToolTip.delay: 400
        ToolTip.text: qsTr("只读的实时画面，供本船网络上的浏览器查看。只填端口时监听本机所有地址。")
    }
    InputRow {
        objectName: "webViewListenRow"
        width: row.width
        label: qsTr("网页地址与端口：")
        modelText: row.center.webViewListen
        acceptable: /^((\d{1,3}(\.\d{1,3}){3}|\[[0-9A-Fa-f:.]+\]):)?\d{1,5}$/.test(text)
        onSubmitted: (text) => row.center.webViewListen = text
    }
    InputRow {
        objectName: "webViewQualityRow"
        width: row.width
        label: qsTr("网页图像质量：")
        modelText: String(row.center.webViewQuality)
        acceptable: /^\d{1,3}$/.test(text) && parseInt(text) >= 10 && parseInt(text) <= 100
        onSubmitted: (text) => row.center.webViewQuality = parseInt(text)
    }
    Item {
        width: row.width
        height: Math.max(Style.rowHeight, address.implicitHeight + 8)
        visible: row.center.webViewOn
        RowLabel {
            text: qsTr("网页查看地址：")
        }
        TextEdit {
            id: address
            objectName: "webViewAddress"
            anchors.left: parent.left
            anchors.leftMargin: parent.width * Style.labelShare
            anchors.right: parent.right
            anchors.rightMargin: Style.rowMargin
            anchors.verticalCenter: parent.verticalCenter
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: row.center.webViewError.length > 0 ? Style.alarm : Style.text
            text: row.center.webViewError.length > 0 ? qsTr("无法启动：") + row.center.webViewError
                                                      : (row.center.webViewUrl.length > 0 ? row.center.webViewUrl
                                                                                           : qsTr("启动中…"))
        }
    }
    Item {
        width: row.width
        height: visible ? qr.height + 8 : 0
        visible: row.center.webViewOn && row.center.webViewQr.length > 0
        Image {
            id: qr
            objectName: "webViewQr"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 160
            smooth: false
            fillMode: Image.PreserveAspectFit
            source: row.center.webViewQr
        }
    }
}
