import QtQuick
import "../MyStyle/Style"

// Reads frequency or bearing off the direction-of-arrival display: a vertical
// line follows the mouse, a click freezes or frees it, and the value under
// it is written beside it. The two spectrum halves are laid out as the
// pipeline draws them: 16 px margins, a 24 px gap, 100 scale steps each.
Canvas {
    id: doaLine

    property var center
    property real pointX: 5
    property real pointY: 50
    property bool frozen: false

    readonly property real sideMargin: 16
    readonly property real gap: 24
    readonly property real halfWidth: (width - 2 * sideMargin - gap) / 2
    readonly property string readout: readoutAt(pointX)

    // The value at x: frequency in kHz over the left half, bearing in
    // degrees over the right half, nothing elsewhere.
    function readoutAt(x) {
        const w = halfWidth
        if (w <= 0)
            return ""
        const step = w / 100
        if (x >= sideMargin && x <= sideMargin + w) {
            const i = (x - sideMargin) / step
            const fre = center.doaMinFre + i * (center.doaMaxFre - center.doaMinFre) / 100
            return (fre / 1000).toFixed(1) + "k"
        }
        const angleStart = sideMargin + w + gap
        if (x >= angleStart && x <= angleStart + w) {
            const j = (x - angleStart) / step
            return (center.doaMinAngle + j * (center.doaMaxAngle - center.doaMinAngle) / 100).toFixed(1) + "°"
        }
        return ""
    }

    function follow(x, y) {
        if (!frozen) {
            pointX = x
            pointY = y
        }
    }

    onPaint: {
        // Hidden, no drawing surface is made (see PictureOverlays).
        if (!visible)
            return
        const ctx = getContext("2d")
        ctx.clearRect(0, 0, width, height)
        ctx.strokeStyle = Style.overlayLine
        ctx.lineWidth = 2
        ctx.beginPath()
        ctx.moveTo(pointX, 0)
        ctx.lineTo(pointX, height)
        ctx.stroke()
        if (readout.length === 0)
            return
        ctx.font = "16px Arial, sans-serif"
        ctx.fillStyle = Style.overlayLine
        const textWidth = ctx.measureText(readout).width
        ctx.fillText(readout, pointX + textWidth > width ? width - textWidth : pointX, pointY - 16 < 0 ? 16 : pointY)
    }

    onPointXChanged: requestPaint()
    onPointYChanged: requestPaint()
    onReadoutChanged: requestPaint()
    onVisibleChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        // Clicks also reach the image below (tips, settings panel, playback).
        propagateComposedEvents: true
        // Also when the pointer arrives, not only when it moves inside.
        onMouseXChanged: doaLine.follow(mouseX, mouseY)
        onMouseYChanged: doaLine.follow(mouseX, mouseY)
        onClicked: (mouse) => {
            doaLine.follow(mouse.x, mouse.y)
            doaLine.frozen = !doaLine.frozen
            mouse.accepted = false
        }
    }
}
