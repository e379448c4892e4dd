import QtQuick
import "CppClass"
import "Logging"
import "MyStyle/Style"
import "ToolBar"

// The toolbar row, left to right: connection, start, transmitter, recording,
// playback, ranging, screenshots, settings, the two flips, passive detection,
// synchronous start/stop and the palettes.
Row {
    id: toolBar

    property var center
    property var cmdDialog
    property var connectDialog
    // Broadcasts the synchronous start/stop to the other stations.
    readonly property var remoteSender: udpCommandSender
    property real windowWidth: 1024
    property bool settingsOpen: false

    // The sonar was started from the start button.
    property bool m_start: false
    // Transmit power last switched on here or in the working parameters; 0 is off.
    property int emitText: 0

    readonly property real buttonSize: Style.toolBarHeight(windowWidth)
    readonly property bool connected: center.f_connnectStatusIsConnected(center.m_connectStatus)
    readonly property bool trying: center.f_connectStatusIsTryConnect(center.m_connectStatus)
    // The ranging switch: measuring overlays shown.
    readonly property bool rangingOn: rangingButton.checked

    // Footer state, as a source text of the "MainFooter" context.
    signal sonarStateReported(string sourceText)
    signal settingsRequested(bool open)

    // Back to the state of a station without a sonar; nothing is sent.
    function resetToDisconnected() {
        startButton.forget()
        m_start = false
        emitText = 0
    }

    // Another station started or stopped: with a head connected the start
    // button acts as if pressed here (a playback gives way to the start, as
    // for a local start); without one there is nothing to start.
    function applyRemoteCommand(start) {
        if (!connected) {
            ignoredRemoteLog.log("未连接声呐，忽略远程同步" + (start ? "启动" : "停止"))
            return
        }
        syncStartButton.checked = start
        if (startButton.checked !== start)
            startButton.request(start)
    }

    height: buttonSize
    spacing: Style.toolSpacing

    CppUdpCommandSender {
        id: udpCommandSender
    }

    RepeatedLog {
        id: ignoredRemoteLog
    }

    // Another station's synchronous start or stop.
    Connections {
        target: c_udpCommandReceiver
        function onCommandReceived(start) { toolBar.applyRemoteCommand(start) }
    }

    ConnectButton { bar: toolBar }
    StartButton { id: startButton; bar: toolBar }
    TransmitButton { bar: toolBar; sonarStarted: startButton.checked }
    RecordButton { bar: toolBar }
    PlaybackButton { bar: toolBar; sonarStarted: startButton.checked }
    RangingButton { id: rangingButton; objectName: "rangingButton"; width: toolBar.buttonSize; height: toolBar.buttonSize }
    ScreenShotButton { center: toolBar.center; width: toolBar.buttonSize; height: toolBar.buttonSize }
    SettingsButton { bar: toolBar }
    FlipButton { objectName: "flipHorizontalButton"; bar: toolBar }
    FlipButton { objectName: "flipVerticalButton"; bar: toolBar; vertical: true }
    PassiveDetectionButton { bar: toolBar }
    SyncStartButton { id: syncStartButton; bar: toolBar }
    PaletteButton { id: paletteButton; bar: toolBar }
    PaletteList {
        width: toolBar.buttonSize * 3.5
        height: width
        visible: paletteButton.listOpen
        center: toolBar.center
    }
}
