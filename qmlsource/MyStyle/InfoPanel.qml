import QtQuick
import "Style"

// Translucent rounded panel with yellow readout lines, sized by its content.
Rectangle {
    id: panel

    default property alias lines: column.data

    width: column.implicitWidth + 20
    height: column.implicitHeight + 16
    radius: 10
    color: Style.panel

    Column {
        id: column
        x: 10
        y: 8
        spacing: 2
    }
}
