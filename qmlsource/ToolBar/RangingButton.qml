import QtQuick
import "../MyStyle"

// The toolbar's ranging switch. Its checked state shows the ruler over sonar
// images and the DOA line over direction-of-arrival spectra.
ToolIconButton {
    checkable: true
    iconSource: checked ? Qt.resolvedUrl("../image/ranging_on.svg") : Qt.resolvedUrl("../image/ranging_off.svg")
    tipText: qsTr("测距")
}
