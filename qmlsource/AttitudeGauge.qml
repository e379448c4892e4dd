import QtQuick
import "MyStyle"
import "MyStyle/Style"

// Pitch and roll: disc, pitch ladder and ring turn with the roll, the ladder
// also slides with the pitch; the case stays fixed.
Item {
    id: gauge

    property real pitch: 0
    property real roll: 0
    readonly property bool tooSteep: Math.abs(pitch) > 30
                                     || (Math.abs(roll) > 30 && Math.abs(roll) < 150)
    readonly property real textPointSize: Math.max(1, (width + height) * 0.033)

    Image {
        anchors.fill: parent
        source: "image/attitude_back.svg"
        sourceSize: Qt.size(width, height)
        rotation: -gauge.roll
    }

    Item {
        id: ladderWindow
        anchors.centerIn: parent
        width: parent.width * 0.65
        height: width
        clip: true

        Image {
            id: ladder
            width: ladderWindow.width * 1.5
            height: width * 2.4
            x: (ladderWindow.width - width) / 2
            y: (ladderWindow.height - height) / 2 + gauge.pitch * (height / 240)
            source: "image/attitude_pitch.svg"
            sourceSize: Qt.size(width, height)
            rotation: -gauge.roll
        }
    }

    Image {
        anchors.fill: parent
        source: "image/attitude_ring.svg"
        sourceSize: Qt.size(width, height)
        rotation: -gauge.roll
    }

    Image {
        anchors.fill: parent
        source: "image/attitude_case.svg"
        sourceSize: Qt.size(width, height)
    }

    GaugeText {
        anchors.bottom: parent.top
        anchors.bottomMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        visible: gauge.tooSteep
        text: qsTr("提示:姿态偏角过大！")
        color: Style.alarm
        font.pointSize: gauge.textPointSize
    }

    Column {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        GaugeText {
            text: "Pitch : " + gauge.pitch.toFixed(1)
            font.pointSize: gauge.textPointSize
        }
        GaugeText {
            text: "Roll : " + gauge.roll.toFixed(1)
            font.pointSize: gauge.textPointSize
        }
    }
}
