import QtQuick

// Translucent rounded panel with yellow readout lines, sized by its content.
Rectangle {
    id: panel

    default property alias lines: column.data

    width: column.implicitWidth + 20
    height: column.implicitHeight + 16
    radius: 10
    color: "#40ffffff"

    Column {
        id: column
        x: 10
        y: 8
        spacing: 2
    }
}
