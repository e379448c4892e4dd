import QtQuick
import "../MyStyle/Style"

// Measures on the sonar picture: a first click fixes the start, the line
// follows the pointer, a second click fixes the end, a third clears it. It
// shows the end point's position from the sonar (x to the right, y ahead),
// the length of the line and the end point's bearing (0° ahead, positive to
// the right), from the geometry the display item reports to the state model.
Canvas {
    id: ruler

    property var center
    property int clicks: 0
    property point start: Qt.point(0, 0)
    property point stop: Qt.point(0, 0)

    readonly property real metresPerPixel: center.screenActualRatio > 0 ? 1 / center.screenActualRatio : 0
    readonly property real xMetres: (stop.x - center.sonarInScreenOriginX) * metresPerPixel * (center.isMirrorHor ? -1 : 1)
    readonly property real yMetres: (center.sonarInScreenOriginY - stop.y) * metresPerPixel * (center.isMirrorVec ? -1 : 1)
    readonly property real lengthMetres: Math.hypot(stop.x - start.x, stop.y - start.y) * metresPerPixel
    readonly property string positionText: xMetres.toFixed(2) + "m," + yMetres.toFixed(2) + "m,"
    // Short ranges need finer lengths.
    readonly property string measureText: lengthMetres.toFixed(center.maxDist > 2 ? 2 : 4) + "m,"
                                          + (Math.atan2(xMetres, yMetres) * 180 / Math.PI).toFixed(2) + "°"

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
        ctx.fillText(positionText, stop.x + 10, stop.y)
        ctx.fillText(measureText, stop.x + 10, stop.y + 20)
    }

    onVisibleChanged: {
        clicks = 0
        requestPaint()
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
