import QtQuick
import "../MyStyle/Style"

// Measures on the sonar picture: a first click fixes the start, the line
// follows the pointer, a second click fixes the end, a third clears it. It
// shows the end point's position from the sonar (x to the right, y ahead),
// the length of the line and the end point's bearing (0° ahead, positive to
// the right), from the geometry the display item reports to the state model.
// The texts follow the picture under the line (a flip, another range or
// scale) also while the measurement is fixed, and stay inside the item at
// its edges.
Canvas {
    id: ruler

    property var center
    property int clicks: 0
    property point start: Qt.point(0, 0)
    property point stop: Qt.point(0, 0)

    // Hidden (ranging off), nothing follows the picture: each new geometry
    // would otherwise lay the texts out again ahead of its first picture.
    readonly property real metresPerPixel: visible && center.screenActualRatio > 0 ? 1 / center.screenActualRatio : 0
    readonly property real xMetres: (stop.x - center.sonarInScreenOriginX) * metresPerPixel * (center.isMirrorHor ? -1 : 1)
    readonly property real yMetres: (center.sonarInScreenOriginY - stop.y) * metresPerPixel * (center.isMirrorVec ? -1 : 1)
    readonly property real lengthMetres: Math.hypot(stop.x - start.x, stop.y - start.y) * metresPerPixel
    readonly property string positionText: xMetres.toFixed(2) + "m," + yMetres.toFixed(2) + "m,"
    // Short ranges need finer lengths.
    readonly property string measureText: lengthMetres.toFixed(center.maxDist > 2 ? 2 : 4) + "m,"
                                          + (Math.atan2(xMetres, yMetres) * 180 / Math.PI).toFixed(2) + "°"
    readonly property int textLineHeight: 20
    // Where the two text lines go (their top left and size): right of and
    // below the end point; left of it at the right edge, above it at the
    // bottom edge, never above the top.
    readonly property rect labelRect: {
        const w = Math.max(positionMetrics.advanceWidth, measureMetrics.advanceWidth)
        const h = textLineHeight * 2 + 4
        const x = stop.x + 10 + w <= width ? stop.x + 10 : Math.max(0, stop.x - 10 - w)
        const below = stop.y - textLineHeight
        const y = below + h <= height ? Math.max(0, below) : Math.max(0, stop.y - h - 8)
        return Qt.rect(x, y, w, h)
    }

    function press(x, y) {
        if (clicks === 0) {
            start = Qt.point(x, y)
            stop = start
            clicks = 1
        } else if (clicks === 1) {
            stop = Qt.point(x, y)
            clicks = 2
        } else {
            clicks = 0
        }
        requestPaint()
    }

    function follow(x, y) {
        if (clicks === 1) {
            stop = Qt.point(x, y)
            requestPaint()
        }
    }

    onPaint: {
        // Hidden, no drawing surface is made (see PictureOverlays).
        if (!visible)
            return
        const ctx = getContext("2d")
        ctx.clearRect(0, 0, width, height)
        if (clicks === 0)
            return
        ctx.strokeStyle = Style.overlayLine
        ctx.fillStyle = Style.overlayLine
        ctx.lineWidth = 2
        ctx.beginPath()
        ctx.moveTo(start.x, start.y)
        ctx.lineTo(stop.x, stop.y)
        ctx.stroke()
        ctx.font = "20px sans-serif"
        ctx.textBaseline = "top"
        ctx.fillText(positionText, labelRect.x, labelRect.y)
        ctx.fillText(measureText, labelRect.x, labelRect.y + textLineHeight)
    }

    onPositionTextChanged: requestPaint()
    onMeasureTextChanged: requestPaint()
    onVisibleChanged: {
        clicks = 0
        requestPaint()
    }

    TextMetrics {
        id: positionMetrics
        font.family: "sans-serif"
        font.pixelSize: 20
        text: ruler.positionText
    }
    TextMetrics {
        id: measureMetrics
        font.family: "sans-serif"
        font.pixelSize: 20
        text: ruler.measureText
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        // Clicks also reach the image below (tips, settings panel, playback).
        propagateComposedEvents: true
        onMouseXChanged: ruler.follow(mouseX, mouseY)
        onMouseYChanged: ruler.follow(mouseX, mouseY)
        onClicked: (mouse) => {
            ruler.press(mouse.x, mouse.y)
            mouse.accepted = false
        }
    }
}
