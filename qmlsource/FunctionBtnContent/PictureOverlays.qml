import QtQuick

// The drawings over the sonar picture: the DOA line and the ruler (while
// ranging is on, by data kind), the demodulation crosshair and the
// avoidance marks, and the recording mark. A hidden overlay paints nothing:
// each canvas's drawing surface is the picture's size, and made and cleared
// in the window's polish on every new geometry it would delay the first
// picture of that geometry by tens of milliseconds; shown, it paints.
Item {
    id: overlays

    property var center
    property bool rangingOn: false
    // The latest avoidance targets, also for the avoidance table.
    readonly property alias avoidanceTargets: avoidanceModel

    function repaintAvoidance() {
        avoidanceCanvas.requestPaint()
    }

    AvoidanceTargets {
        id: avoidanceModel
    }

    DoaLine {
        objectName: "doaLine"
        anchors.fill: parent
        center: overlays.center
        visible: overlays.rangingOn && overlays.center.isDoaData
    }

    DemodulationCrosshair {
        objectName: "demodulationCrosshair"
        anchors.fill: parent
        center: overlays.center
        visible: overlays.center.isDemodulationType(overlays.center.packType) && !overlays.center.demodulation
    }

    Ruler {
        objectName: "ruler"
        anchors.fill: parent
        center: overlays.center
        visible: overlays.rangingOn && !overlays.center.isDoaData
    }

    RecordingBadge {
        objectName: "recordingBadge"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        center: overlays.center
    }

    AvoidanceCanvas {
        id: avoidanceCanvas
        objectName: "avoidanceCanvas"
        anchors.fill: parent
        center: overlays.center
        targets: avoidanceModel.list
        visible: overlays.center.isAvoidCollision
    }
}
