import QtQuick
import "../MyStyle"

// Opens and closes the settings panel at the right of the window.
ToolIconButton {
    property var bar

    objectName: "settingsButton"
    width: bar.buttonSize
    height: bar.buttonSize
    iconSource: bar.settingsOpen ? Qt.resolvedUrl("../image/settings_open.svg") : Qt.resolvedUrl("../image/settings.svg")
    tipText: qsTr("设置")

    onClicked: bar.settingsRequested(!bar.settingsOpen)
}
