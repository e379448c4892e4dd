import QtQuick
import "../MyStyle/Style"

// Marks each obstacle target on the sonar picture with a small square
// outline, placed from the sonar's pixel position and the pixels per metre
// that the display item reports. Flipping up-down leaves the marks in place.
Canvas {
    id: canvas

    property var center
    property var targets: []

    // Mark centre relative to the sonar, in pixels (y grows downwards).
    function markOffset(target) {
        const r = center.screenActualRatio
        return Qt.point(Number(target.x) * r * (center.isMirrorHor ? -1 : 1), -Number(target.y) * r)
    }

    onPaint: {
        // Hidden, no drawing surface is made (see PictureOverlays).
        if (!visible)
            return
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = Style.avoidanceMark
        ctx.lineWidth = 2
        ctx.translate(center.sonarInScreenOriginX, center.sonarInScreenOriginY)
        const w = width * 0.01
        const h = height * 0.01
        for (const t of targets) {
            const p = markOffset(t)
            ctx.strokeRect(p.x - w / 2, p.y - h / 2, w, h)
        }
    }

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onTargetsChanged: requestPaint()
    onVisibleChanged: requestPaint()

    Connections {
        target: canvas.center
        function onSonarInScreenOriginXChanged() { canvas.requestPaint() }
        function onSonarInScreenOriginYChanged() { canvas.requestPaint() }
        function onScreenActualRatioChanged() { canvas.requestPaint() }
    }
}
