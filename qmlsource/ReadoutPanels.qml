import QtQuick

// The readouts along the top of the picture: the logo area at the top right
// (hidden unless shown, still the sensor panel's anchor), the status panel
// under the toolbar and the sensor panel under the logo area.
Item {
    id: panels

    property var center
    property real windowWidth: 1024
    // Bottom edge of the toolbar, in this item's coordinates.
    property real toolBarBottom: 0
    // Lowest edge of the readouts at the top right; what goes below them starts there.
    readonly property real sensorBottom: sensorPanel.visible ? sensorPanel.y + sensorPanel.height
                                                             : logo.y + logo.height
    // Lowest edge of both readouts.
    readonly property real readoutsBottom: Math.max(sensorBottom,
                                                    statusPanel.visible ? statusPanel.y + statusPanel.height : 0)

    Image {
        id: logo
        anchors.top: parent.top
        anchors.topMargin: 5
        anchors.right: parent.right
        width: parent.width * 0.3
        height: width * 56 / 300
        source: "image/logo.svg"
        sourceSize: Qt.size(width, height)
        visible: showLogo
    }

    StatusPanel {
        id: statusPanel
        objectName: "statusPanel"
        anchors.left: parent.left
        anchors.leftMargin: 8
        y: panels.toolBarBottom + 10
        center: panels.center
        windowWidth: panels.windowWidth
    }

    SensorPanel {
        id: sensorPanel
        objectName: "sensorPanel"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.top: logo.bottom
        anchors.topMargin: 10
        center: panels.center
        windowWidth: panels.windowWidth
    }
}
