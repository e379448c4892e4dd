import QtQuick
import QtQuick.Dialogs
import "../MyStyle"

// A conversion of recordings: "选择文件" opens a dialog for several .DB
// files; while the conversion runs a pie shows its progress. It ends with
// the converter's final report on the same signal: 99 % or more when done,
// a negative value when no recording gave an output (the converter's tips
// say why).
// With lockWhileRunning the button waits for the end.
ButtonRow {
    id: row

    property bool lockWhileRunning: false
    property bool running: false
    property real fraction: 0
    readonly property alias fileDialog: dialog
    readonly property alias pie: pie

    // The chosen files, as the dialog's URL texts.
    signal filesChosen(var files)
    signal finished()

    // What the dialog's "Open" does.
    function accept(urls) {
        const files = []
        for (let i = 0; i < urls.length; ++i)
            files.push(urls[i].toString())
        if (files.length === 0)
            return
        fraction = 0
        running = true
        filesChosen(files)
    }

    // Progress 0..1 reported by the converter, or its final report.
    function progress(p) {
        if (!running)
            return
        if (p < 0) {
            running = false
            return
        }
        fraction = p
        if (p >= 0.99) {
            running = false
            finished()
        }
    }

    buttonText: qsTr("选择文件")
    button.enabled: !(lockWhileRunning && running)
    onPressed: dialog.open()

    ProgressPie {
        id: pie
        visible: row.running
        fraction: row.fraction
    }

    FileDialog {
        id: dialog
        title: qsTr("选择文件")
        fileMode: FileDialog.OpenFiles
        nameFilters: [qsTr("DB文件 (*.DB)")]
        onAccepted: row.accept(selectedFiles)
    }
}
