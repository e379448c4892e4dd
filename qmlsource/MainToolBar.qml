import QtQuick
import "MyStyle"
import "ToolBar"

// The toolbar row: connection, start and transmitter.
Row {
    id: toolBar

    property var center
    property var cmdDialog
    property var connectDialog
    property real windowWidth: 1024

    // The sonar was started from the start button.
    property bool m_start: false
    // Transmit power last switched on here or in the working parameters; 0 is off.
    property int emitText: 0

    readonly property real buttonSize: Math.min(58, windowWidth * 0.05)
    readonly property bool connected: center.f_connnectStatusIsConnected(center.m_connectStatus)
    readonly property bool trying: center.f_connectStatusIsTryConnect(center.m_connectStatus)
    // The ranging switch: measuring overlays shown.
    readonly property bool rangingOn: rangingButton.checked

    // Footer state, as a source text of the "MainFooter" context.
    signal sonarStateReported(string sourceText)

    // Back to the state of a station without a sonar; nothing is sent.
    function resetToDisconnected() {
        startButton.checked = false
        m_start = false
        emitText = 0
    }

    height: buttonSize
    spacing: 8

    ToolIconButton {
        id: connectButton
        objectName: "connectButton"
        width: toolBar.buttonSize
        height: toolBar.buttonSize
        iconSource: toolBar.connected ? Qt.resolvedUrl("image/connected.svg") : Qt.resolvedUrl("image/connect.svg")
        busy: toolBar.trying
        tipText: toolBar.trying ? qsTr("停止") : toolBar.connected ? qsTr("断开") : qsTr("连接")
        onClicked: {
            const c = toolBar.center
            if (c.f_connectStatusIsNone(c.m_connectStatus)) {
                c.sigCreateSearchThread(true)
                c.sigSearching(true)
                c.f_setConnectStatusTryConnect()
                toolBar.connectDialog.open()
            } else if (c.f_connectStatusIsTryConnect(c.m_connectStatus)) {
                c.sigCreateSearchThread(false)
                c.f_setConnectStatusNone()
                toolBar.connectDialog.close()
            } else {
                toolBar.cmdDialog.txSetting("0")
                toolBar.cmdDialog.startSetting(0)
                toolBar.resetToDisconnected()
                toolBar.cmdDialog.disconnected()
                c.f_setConnectStatusNone()
            }
        }
    }

    ToolIconButton {
        id: startButton
        objectName: "startButton"
        width: toolBar.buttonSize
        height: toolBar.buttonSize
        checkable: true
        enabled: toolBar.connected
        iconSource: checked ? Qt.resolvedUrl("image/stop.svg") : Qt.resolvedUrl("image/start.svg")
        tipText: checked ? qsTr("停止") : qsTr("启动")
        onClicked: {
            if (checked) {
                toolBar.cmdDialog.startSetting(1)
                toolBar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "已启动"))
                toolBar.m_start = true
            } else {
                toolBar.cmdDialog.startSetting(0)
                toolBar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "未启动"))
                toolBar.m_start = false
            }
        }
    }

    ToolIconButton {
        id: transmitButton
        objectName: "transmitButton"
        width: toolBar.buttonSize
        height: toolBar.buttonSize
        enabled: startButton.checked
        iconSource: toolBar.emitText !== 0 ? Qt.resolvedUrl("image/transmit_on.svg") : Qt.resolvedUrl("image/transmit_off.svg")
        tipText: toolBar.emitText !== 0 ? qsTr("关闭发射") : qsTr("发射")
        onClicked: {
            if (toolBar.emitText === 0) {
                toolBar.cmdDialog.txSetting("255")
                toolBar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "已发射"))
                toolBar.emitText = 255
            } else {
                toolBar.cmdDialog.txSetting("0")
                toolBar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "未发射"))
                toolBar.emitText = 0
            }
        }
    }

    RecordButton { bar: toolBar }
    PlaybackButton { bar: toolBar; sonarStarted: startButton.checked }
    RangingButton { id: rangingButton; objectName: "rangingButton"; width: toolBar.buttonSize; height: toolBar.buttonSize }
    ScreenShotButton { center: toolBar.center; width: toolBar.buttonSize; height: toolBar.buttonSize }
}
