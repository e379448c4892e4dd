import QtQuick

// One row of the avoidance table: three centred columns.
Row {
    id: row

    property var texts: []
    property color textColor
    property real textSize

    Repeater {
        model: row.texts
        Text {
            required property string modelData
            width: row.width / 3
            height: row.height
            text: modelData
            color: row.textColor
            font.pixelSize: row.textSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
