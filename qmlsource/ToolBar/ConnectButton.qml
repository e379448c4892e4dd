import QtQuick
import "../MyStyle"

// Connects to a sonar: starts a search with the connect dialog, stops it,
// or, while connected, stops the sonar and its transmitter and disconnects.
ToolIconButton {
    property var bar
    readonly property var center: bar.center

    objectName: "connectButton"
    width: bar.buttonSize
    height: bar.buttonSize
    iconSource: bar.connected ? Qt.resolvedUrl("../image/connected.svg") : Qt.resolvedUrl("../image/connect.svg")
    busy: bar.trying
    tipText: bar.trying ? qsTr("停止") : bar.connected ? qsTr("断开") : qsTr("连接")

    onClicked: {
        const c = center
        if (c.f_connectStatusIsNone(c.m_connectStatus)) {
            c.sigCreateSearchThread(true)
            c.sigSearching(true)
            c.f_setConnectStatusTryConnect()
            bar.connectDialog.open()
        } else if (c.f_connectStatusIsTryConnect(c.m_connectStatus)) {
            c.sigCreateSearchThread(false)
            c.f_setConnectStatusNone()
            bar.connectDialog.close()
        } else {
            bar.cmdDialog.txSetting("0")
            bar.cmdDialog.startSetting(0)
            bar.resetToDisconnected()
            bar.cmdDialog.disconnected()
            c.f_setConnectStatusNone()
        }
    }
}
