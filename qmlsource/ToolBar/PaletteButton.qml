import QtQuick
import "../MyStyle"

// Shows and hides the palette list beside it.
ToolIconButton {
    property var bar
    property bool listOpen: false

    objectName: "paletteButton"
    width: bar.buttonSize
    height: bar.buttonSize
    iconSource: listOpen ? Qt.resolvedUrl("../image/palette_open.svg") : Qt.resolvedUrl("../image/palette.svg")
    tipText: qsTr("色板")

    onClicked: listOpen = !listOpen
}
