import QtQuick
import QtQuick.Controls
import "../MyStyle"
import "../MyStyle/Style"
import "../Logging"

// Lists the sonars found on the network and connects to the chosen address.
Rectangle {
    id: dialog

    property var center
    property bool searching: false
    property bool connecting: false
    property bool statusShown: false
    readonly property bool addressValid: Validators.isAddress(ipInput.text)

    function open() {
        visible = true
    }
    function close() {
        visible = false
    }
    function entryParts(entry) {
        const cut = entry.indexOf("\n")
        return cut < 0 ? [entry, ""] : [entry.slice(0, cut), entry.slice(cut + 1)]
    }

    visible: false
    radius: Style.dialogRadius
    color: Style.dialogBackground
    border.color: Style.dialogEdge

    onVisibleChanged: {
        if (visible) {
            searching = true
            connecting = false
            statusShown = true
            ipInput.forceActiveFocus()
        } else {
            // Closed by the operator, not by the connection it waited for.
            if (connecting && !center.f_connnectStatusIsConnected(center.m_connectStatus))
                console.log(OrvLog.category, "取消连接：" + ipInput.text)
            connecting = false
            center.sigCreateSearchThread(false)
        }
    }

    Connections {
        target: dialog.center
        function onSigTryConnectFailed() {
            dialog.connecting = false
        }
        function onSearchedNameAndIpChanged() {
            const list = dialog.center.searchedNameAndIp
            if (ipInput.text.length > 0 || list.length === 0)
                return
            const i = Math.min(Math.max(deviceList.currentIndex, 0), list.length - 1)
            ipInput.text = dialog.entryParts(list[i])[1]
        }
    }

    // Keeps clicks from reaching the image below.
    MouseArea {
        anchors.fill: parent
    }

    DialogTitle {
        id: titleBar
        width: parent.width
        text: qsTr(" 连接声呐")
        CloseMark {
            objectName: "connectCloseMark"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            onActivated: closeDelay.start()
        }
    }

    // Lets the close mark finish its animation first.
    Timer {
        id: closeDelay
        interval: 100
        onTriggered: {
            dialog.center.f_setConnectStatusNone()
            dialog.close()
        }
    }

    Text {
        id: statusText
        objectName: "statusText"
        anchors.top: titleBar.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        visible: dialog.statusShown
        text: dialog.connecting ? qsTr("连接中") : dialog.searching ? qsTr("搜索中") : ""
        font.pixelSize: Style.listPixelSize
        color: Style.rowText
    }

    ListView {
        id: deviceList
        objectName: "deviceList"
        anchors.top: statusText.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.bottom: inputRow.top
        anchors.bottomMargin: 8
        clip: true
        spacing: 2
        model: dialog.center.searchedNameAndIp
        delegate: Rectangle {
            id: entry
            required property int index
            required property string modelData
            readonly property var parts: dialog.entryParts(modelData)
            width: ListView.view.width
            height: ListView.view.height / 3
            radius: 4
            color: ListView.isCurrentItem ? Style.listEntryCurrent : Style.listEntry
            Column {
                anchors.centerIn: parent
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: entry.parts[0]
                    font.pixelSize: Style.listPixelSize
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: entry.parts[1]
                    font.pixelSize: Style.smallPixelSize
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    deviceList.currentIndex = entry.index
                    ipInput.text = entry.parts[1]
                }
            }
        }
    }

    Row {
        id: inputRow
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "IP:"
            font.pixelSize: Style.listPixelSize
        }
        TextField {
            id: ipInput
            objectName: "ipInput"
            width: Math.max(150, dialog.width * 0.4)
            enabled: !dialog.connecting
            color: dialog.addressValid ? Style.dialogText : Style.invalidText
            font.pixelSize: Style.listPixelSize
            maximumLength: 15
        }
        Button {
            id: searchButton
            objectName: "searchButton"
            focusPolicy: Qt.NoFocus
            text: dialog.searching ? qsTr("停止") : qsTr("查找")
            onClicked: {
                dialog.searching = !dialog.searching
                dialog.statusShown = dialog.searching
                dialog.center.sigSearching(dialog.searching)
            }
        }
        Button {
            id: connectButton
            objectName: "dialogConnectButton"
            focusPolicy: Qt.NoFocus
            text: dialog.connecting ? qsTr("停止") : qsTr("连接")
            onClicked: {
                if (dialog.connecting) {
                    console.log(OrvLog.category, "取消连接：" + ipInput.text)
                    dialog.center.sigConnecting(false, ipInput.text)
                    dialog.connecting = false
                } else if (dialog.addressValid) {
                    console.log(OrvLog.category, "请求连接：" + ipInput.text)
                    dialog.center.sigConnecting(true, ipInput.text)
                    dialog.connecting = true
                } else {
                    dialog.center.sigTipsCMD(qsTr("ip地址格式错误，例如：192.168.1.100"))
                }
            }
        }
    }
}
