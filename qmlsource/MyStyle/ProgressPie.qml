import QtQuick
import "Style"

// A progress mark: the fraction of a full circle, filled clockwise from the top.
Canvas {
    id: pie

    property real fraction: 0

    implicitWidth: 26
    implicitHeight: 26
    onFractionChanged: requestPaint()
    onVisibleChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const r = Math.min(width, height) / 2
        ctx.fillStyle = Style.pieTrack
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
        ctx.fill()
        const f = Math.max(0, Math.min(1, fraction))
        if (f <= 0)
            return
        ctx.fillStyle = Style.pieFill
        ctx.beginPath()
        ctx.moveTo(width / 2, height / 2)
        ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + f * 2 * Math.PI, false)
        ctx.closePath()
        ctx.fill()
    }
}
