import QtQuick
import "../MyStyle"

// Starts and stops the sonar. A remote start or stop from another station
// only checks or unchecks it (see MainToolBar.applyRemoteCommand).
ToolIconButton {
    property var bar

    objectName: "startButton"
    width: bar.buttonSize
    height: bar.buttonSize
    checkable: true
    enabled: bar.connected
    iconSource: checked ? Qt.resolvedUrl("../image/stop.svg") : Qt.resolvedUrl("../image/start.svg")
    tipText: checked ? qsTr("停止") : qsTr("启动")

    onClicked: {
        if (checked) {
            bar.cmdDialog.startSetting(1)
            bar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "已启动"))
            bar.m_start = true
        } else {
            bar.cmdDialog.startSetting(0)
            bar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "未启动"))
            bar.m_start = false
        }
    }
}
