import QtQuick
import "../MyStyle"

// Tells every station on the local network to start or stop (UDP broadcast).
// A command from another station checks or unchecks it without sending.
ToolIconButton {
    property var bar

    objectName: "syncStartButton"
    width: bar.buttonSize
    height: bar.buttonSize
    checkable: true
    enabled: bar.connected
    iconSource: checked ? Qt.resolvedUrl("../image/sync_stop.svg") : Qt.resolvedUrl("../image/sync_start.svg")
    tipText: checked ? qsTr("同步停止") : qsTr("同步启动")

    onClicked: {
        bar.remoteSender.sendStartStop(checked)
        bar.center.sigTipsCMD(checked ? qsTr("同步启动") : qsTr("同步停止"))
    }
}
