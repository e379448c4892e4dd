import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import "../MyStyle"
import "../MyStyle/Style"

// Where a recording goes: a folder (chosen with the folder dialog, the last
// one kept) and a file name, offered with the suggested name. Any name is
// taken as typed; the record button adds ".DB" where it is missing. The
// chosen file comes out as a file URL text, as from a file dialog.
Dialog {
    id: dialog

    property url folder
    readonly property string typedName: nameInput.text.trim()
    // A name without folder parts.
    readonly property bool nameAcceptable: typedName.length > 0 && typedName.indexOf("/") < 0
                                           && typedName !== "." && typedName !== ".."

    signal chosen(url file)

    function offer(suggestedName) {
        nameInput.text = suggestedName
        open()
        nameInput.forceActiveFocus()
        nameInput.cursorPosition = nameInput.text.length
    }

    function save() {
        if (!nameAcceptable)
            return
        const base = folder.toString().replace(/\/+$/, "")
        chosen(base + "/" + encodeURIComponent(typedName))
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 20 : 520)
    modal: true
    padding: 12
    title: qsTr("选择文件夹")
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Style.dialogBackground
        radius: Style.dialogRadius
        border.color: Style.dialogEdge
    }

    header: DialogTitle {
        width: dialog.width
        text: dialog.title
    }

    contentItem: Column {
        spacing: 10

        Row {
            width: parent.width
            spacing: 8
            Label {
                objectName: "recordFolderText"
                width: parent.width - browseButton.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: decodeURIComponent(dialog.folder.toString().replace(/^file:\/\//, ""))
                elide: Text.ElideMiddle
                color: Style.dialogText
                font.pixelSize: Style.listPixelSize
            }
            Button {
                id: browseButton
                objectName: "recordFolderButton"
                text: qsTr("浏览")
                onClicked: folderDialog.open()
            }
        }
        TextField {
            id: nameInput
            objectName: "recordNameInput"
            width: parent.width
            placeholderText: qsTr("文件名")
            font.pixelSize: Style.listPixelSize
            selectByMouse: true
            onAccepted: dialog.save()
        }
    }

    footer: Item {
        implicitHeight: 56
        Row {
            anchors.centerIn: parent
            spacing: 24
            Button {
                objectName: "recordSaveButton"
                width: 100
                text: qsTr("保存")
                enabled: dialog.nameAcceptable
                onClicked: dialog.save()
            }
            Button {
                objectName: "recordCancelButton"
                width: 100
                text: qsTr("取消")
                onClicked: dialog.reject()
            }
        }
    }

    FolderDialog {
        id: folderDialog
        title: qsTr("选择文件夹")
        currentFolder: dialog.folder
        onAccepted: dialog.folder = selectedFolder
    }
}
