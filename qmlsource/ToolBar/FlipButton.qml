import QtQuick
import "../MyStyle"

// Flips the picture left-right (or, with vertical, upside down) on both
// screens through the state model, and remembers the choice. The remembered
// flip is put into the model when the toolbar is created.
ToolIconButton {
    id: control

    property var bar
    property bool vertical: false
    readonly property string key: vertical ? "isMirrorVec" : "isMirrorHor"
    readonly property bool flipped: bar.center[key]

    width: bar.buttonSize
    height: bar.buttonSize
    enabled: !bar.center.isDoaType(bar.center.packType)
    iconSource: vertical ? (flipped ? Qt.resolvedUrl("../image/flip_ver_on.svg") : Qt.resolvedUrl("../image/flip_ver.svg"))
                         : (flipped ? Qt.resolvedUrl("../image/flip_hor_on.svg") : Qt.resolvedUrl("../image/flip_hor.svg"))
    tipText: vertical ? qsTr("垂直翻转") : qsTr("水平翻转")

    onClicked: {
        const on = !flipped
        bar.center[key] = on
        choices.setValue(key, on)
    }
    Component.onCompleted: bar.center[key] = choices.boolValue(key, false)

    DisplayChoices {
        id: choices
    }
}
