import QtQuick

// A 5 px strip along one edge of a box that resizes the box when dragged.
// The box keeps at least minimumSize on each side and stays inside its parent;
// it offers pin(), which ends the bindings of its position and size.
MouseArea {
    id: grip

    property Item box
    // Qt.LeftEdge, Qt.RightEdge, Qt.TopEdge or Qt.BottomEdge.
    property int edge: Qt.RightEdge
    property real minimumSize: 50
    readonly property bool horizontal: edge === Qt.LeftEdge || edge === Qt.RightEdge

    function clamp(v, low, high) {
        return Math.max(low, Math.min(high, v))
    }

    // The pointer at p (in the box's parent) now holds the edge.
    function moveEdgeTo(p) {
        const area = box.parent
        if (edge === Qt.LeftEdge) {
            const right = box.x + box.width
            const x = clamp(p.x, 0, right - minimumSize)
            box.x = x
            box.width = right - x
        } else if (edge === Qt.RightEdge) {
            box.width = clamp(p.x - box.x, minimumSize, area.width - box.x)
        } else if (edge === Qt.TopEdge) {
            const bottom = box.y + box.height
            const y = clamp(p.y, 0, bottom - minimumSize)
            box.y = y
            box.height = bottom - y
        } else {
            box.height = clamp(p.y - box.y, minimumSize, area.height - box.y)
        }
    }

    x: edge === Qt.RightEdge ? box.width - width : 0
    y: edge === Qt.BottomEdge ? box.height - height : 0
    width: horizontal ? 5 : box.width
    height: horizontal ? box.height : 5
    cursorShape: horizontal ? Qt.SizeHorCursor : Qt.SizeVerCursor
    preventStealing: true

    // From now on the operator owns the geometry: no binding may move it back.
    onPressed: box.pin()
    onPositionChanged: (mouse) => {
        if (pressed)
            moveEdgeTo(mapToItem(box.parent, mouse.x, mouse.y))
    }
}
