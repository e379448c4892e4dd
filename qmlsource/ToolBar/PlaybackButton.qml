import QtQml
import QtQuick
import QtQuick.Dialogs
import "../MyStyle"

// Toolbar button that plays a recording back: an open
// dialog, then InformationCenter.sigReadFile(file URL); a stop button while a
// file plays. Offered while the sonar is not started; starting the sonar
// stops a running playback, so that live and played packets never mix.
ToolIconButton {
    id: control

    property var bar
    // The toolbar's start button is checked.
    property bool sonarStarted: false
    readonly property var center: bar.center
    readonly property bool playing: center.isReadingFile

    function openFile(url) {
        console.log(lcInterface, "回放文件：", url)
        center.sigReadFile(url.toString())
    }

    objectName: "playbackButton"
    width: bar.buttonSize
    height: bar.buttonSize
    enabled: !sonarStarted
    iconSource: playing ? Qt.resolvedUrl("../image/playback_stop.svg") : Qt.resolvedUrl("../image/playback.svg")
    tipText: playing ? qsTr("停止回放") : qsTr("回放")

    onEnabledChanged: {
        if (!enabled && playing)
            center.sigStopReadFile()
    }
    onClicked: {
        if (playing)
            center.sigStopReadFile()
        else
            openDialog.open()
    }

    LoggingCategory {
        id: lcInterface
        name: "orv.interface"
    }

    FileDialog {
        id: openDialog
        objectName: "playbackDialog"
        title: qsTr("选择文件")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("DB文件 (*.DB)")]
        onAccepted: control.openFile(selectedFile)
    }
}
