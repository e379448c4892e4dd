import QtQuick
import QtQuick.Controls
import "../MyStyle"
import "../MyStyle/Style"

// The obstacle targets as a table (x, y, strength) in a box at the top
// right of the picture. The box is dragged by its header and resized from
// its edges; it stays inside the picture area.
Rectangle {
    id: box

    property var targets: []
    readonly property real rowHeight: height / 11
    readonly property real textSize: Math.max(1, height / 15)

    // Back inside the area after the area shrank; a box the operator has
    // not moved follows the area through its bindings and is left alone.
    function keepInside() {
        const area = parent
        if (!area || area.width <= 0 || area.height <= 0)
            return
        if (width > area.width)
            width = area.width
        if (height > area.height)
            height = area.height
        if (x < 0 || x > area.width - width)
            x = Math.max(0, Math.min(x, area.width - width))
        if (y < 0 || y > area.height - height)
            y = Math.max(0, Math.min(y, area.height - height))
    }

    function pin() {
        x = x
        y = y
        width = width
        height = height
    }

    objectName: "avoidanceTable"
    x: parent.width - width - 8
    y: 70
    width: parent.width * 0.3
    height: parent.height * 0.5
    opacity: 0.6
    color: Style.avoidanceTable

    Connections {
        target: box.parent
        function onWidthChanged() { box.keepInside() }
        function onHeightChanged() { box.keepInside() }
    }

    Rectangle {
        id: header
        objectName: "avoidanceHeader"
        width: parent.width
        height: box.rowHeight
        color: Style.tableHeader

        AvoidanceRow {
            anchors.fill: parent
            texts: ["X", "Y", qsTr("强度")]
            textColor: Style.tableText
            textSize: box.textSize
        }
        MouseArea {
            anchors.fill: parent
            drag.target: box
            // The box follows the pointer from the first pixel.
            drag.threshold: 0
            // Dragging does not undo the size and position bindings; from now
            // on the operator owns the geometry.
            onPressed: box.pin()
            drag.minimumX: 0
            drag.minimumY: 0
            drag.maximumX: box.parent.width - box.width
            drag.maximumY: box.parent.height - box.height
        }
    }

    ListView {
        id: rows
        objectName: "avoidanceRows"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 5
        anchors.topMargin: 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: box.targets
        ScrollBar.vertical: ScrollBar {
            objectName: "avoidanceScrollBar"
            policy: ScrollBar.AlwaysOn
        }
        delegate: Rectangle {
            required property var modelData
            width: ListView.view.width
            height: box.rowHeight
            color: Style.tableRow
            AvoidanceRow {
                anchors.fill: parent
                texts: [parent.modelData.x, parent.modelData.y, String(parent.modelData.strength)]
                textColor: Style.readout
                textSize: box.textSize
            }
        }
    }

    ResizeGrip { box: box; edge: Qt.LeftEdge }
    ResizeGrip { box: box; edge: Qt.RightEdge }
    ResizeGrip { box: box; edge: Qt.TopEdge }
    ResizeGrip { box: box; edge: Qt.BottomEdge }
}
