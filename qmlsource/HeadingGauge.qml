import QtQuick
import "MyStyle"

// Compass card with a needle turned to the heading.
Item {
    id: gauge

    property real yaw: 0

    Image {
        anchors.fill: parent
        source: "image/heading_card.svg"
        sourceSize: Qt.size(width, height)
    }

    Image {
        anchors.fill: parent
        source: "image/heading_needle.svg"
        sourceSize: Qt.size(width, height)
        rotation: Number(gauge.yaw.toFixed(1))
    }

    GaugeText {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Yaw : " + gauge.yaw.toFixed(1)
        font.pointSize: Math.max(1, (gauge.width + gauge.height) * 0.033)
    }
}
