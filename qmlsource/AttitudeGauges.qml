import QtQuick

// Heading, then pitch and roll, side by side at the bottom right.
Row {
    id: gauges

    property var center
    property real windowWidth: 1024
    property real windowHeight: 768
    readonly property real side: (windowWidth + windowHeight) / 2 * 0.312

    spacing: 10
    layoutDirection: Qt.LeftToRight

    HeadingGauge {
        anchors.bottom: parent.bottom
        width: gauges.side * 0.45
        height: width
        yaw: gauges.center.yaw
    }

    AttitudeGauge {
        objectName: "attitudeGauge"
        width: gauges.side * 0.618
        height: width
        pitch: gauges.center.pitch
        roll: gauges.center.roll
    }
}
