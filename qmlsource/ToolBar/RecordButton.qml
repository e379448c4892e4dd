import QtQml
import QtQuick
import "../MyStyle"

// Toolbar button that records the incoming stream: the record dialog (a
// folder and a name), then InformationCenter.sigSaveFile(file URL); a stop
// button while recording. Recording is offered while connected or while a
// file plays back; a recording stops by itself when neither holds any more
// (connection lost).
// It stays enabled while recording, so that a recording started from the
// command line can be stopped.
ToolIconButton {
    id: control

    property var bar
    readonly property var center: bar.center
    readonly property bool recording: center.isSavingFile
    readonly property bool available: bar.connected || center.isReadingFile

    // The dialog's file URL as text; on Linux ".DB" is appended unless the
    // name ends with it in any letter case.
    function recordingName(url) {
        let name = url.toString()
        if (Qt.platform.os !== "windows" && !/\.db$/i.test(name))
            name += ".DB"
        return name
    }

    function startRecording(url) {
        const name = recordingName(url)
        console.log(lcInterface, "保存文件：", name)
        center.sigSaveFile(name)
    }

    function stopRecording() {
        center.sigStopSaveFile()
    }

    objectName: "recordButton"
    width: bar.buttonSize
    height: bar.buttonSize
    enabled: available || recording
    iconSource: recording ? Qt.resolvedUrl("../image/record_stop.svg") : Qt.resolvedUrl("../image/record.svg")
    tipText: recording ? qsTr("停止") : qsTr("保存")

    onAvailableChanged: {
        if (!available && recording)
            stopRecording()
    }
    onClicked: {
        if (recording) {
            stopRecording()
        } else {
            // The suggested name (device and date) is offered, and can be pasted too.
            center.f_setSaveFileNameToClipboard()
            saveDialog.offer(center.suggestedSaveFileName())
        }
    }

    LoggingCategory {
        id: lcInterface
        name: "orv.interface"
    }

    RecordDialog {
        id: saveDialog
        objectName: "recordDialog"
        folder: control.center.workingFolder()
        onChosen: (file) => control.startRecording(file)
    }
}
