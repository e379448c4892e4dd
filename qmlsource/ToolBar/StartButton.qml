import QtQuick
import "../MyStyle"

// Starts and stops the sonar. The button shows the request at once and spins
// until the head answers; the footer reports the new state only after the
// head acknowledged it. A refusal or no answer in time puts the button back
// and says so in the tips.
ToolIconButton {
    id: control

    property var bar
    // The start (1) or stop (0) sent and not answered yet; -1 for none.
    property int awaiting: -1

    // The operator's press, and a start or stop from another station.
    function request(on) {
        checked = on
        bar.m_start = on
        awaiting = on ? 1 : 0
        bar.cmdDialog.startSetting(awaiting)
    }

    function answered(value, acknowledged) {
        if (value !== awaiting)
            return
        awaiting = -1
        if (acknowledged) {
            bar.sonarStateReported(value === 1 ? QT_TRANSLATE_NOOP("MainFooter", "已启动")
                                               : QT_TRANSLATE_NOOP("MainFooter", "未启动"))
            return
        }
        checked = value !== 1
        bar.m_start = checked
        bar.center.sigTipsCMD(value === 1 ? qsTr("声呐未确认启动，已恢复为未启动")
                                          : qsTr("声呐未确认停止，已恢复为启动"))
    }

    // Back to the stopped state without a request (the connection ended).
    function forget() {
        awaiting = -1
        checked = false
    }

    objectName: "startButton"
    width: bar.buttonSize
    height: bar.buttonSize
    checkable: true
    enabled: bar.connected
    busy: awaiting >= 0
    iconSource: checked ? Qt.resolvedUrl("../image/stop.svg") : Qt.resolvedUrl("../image/start.svg")
    tipText: checked ? qsTr("停止") : qsTr("启动")

    onClicked: request(checked)

    Connections {
        target: control.bar.cmdDialog
        function onSigStartAnswered(value, acknowledged) { control.answered(value, acknowledged) }
    }
}
