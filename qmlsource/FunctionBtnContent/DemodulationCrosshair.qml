import QtQuick
import "../MyStyle/Style"

// Reads channel and sample off the demodulation image, which is stretched
// over the whole display item: crosshair lines follow the mouse and a label
// names the channel and sample under them. A click freezes the crosshair
// and selects that channel and sample for the chart window; the next click
// frees it.
Canvas {
    id: crosshair

    property var center
    property real pointX: 5
    property real pointY: 50
    property bool frozen: false

    // Hidden, the readout does not follow the header (see Ruler).
    readonly property int channel: visible ? channelAt(pointX) : 0
    readonly property int sample: visible ? sampleAt(pointY) : 0
    readonly property string label: "(" + channel + "," + sample + ")"

    function channelAt(x) {
        if (width <= 0)
            return 0
        const perPixel = center.numPerRow / width
        return Math.floor((center.isMirrorHor ? width - x : x) * perPixel)
    }

    // Row 0 is at the bottom unless the image is flipped up-down.
    function sampleAt(y) {
        if (height <= 0)
            return 0
        const perPixel = center.packNumPerFrame * center.rowNumPerPack / height
        return Math.floor((center.isMirrorVec ? y : height - y) * perPixel)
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
        ctx.strokeStyle = Style.crosshair
        ctx.lineWidth = 2
        ctx.beginPath()
        ctx.moveTo(pointX, 0)
        ctx.lineTo(pointX, height)
        ctx.moveTo(0, pointY)
        ctx.lineTo(width, pointY)
        ctx.stroke()
        ctx.font = "16px Arial, sans-serif"
        ctx.fillStyle = Style.crosshair
        const textWidth = ctx.measureText(label).width
        ctx.fillText(label, pointX + textWidth > width ? width - textWidth : pointX, pointY < 16 ? 16 : pointY)
    }

    onPointXChanged: requestPaint()
    onPointYChanged: requestPaint()
    onLabelChanged: requestPaint()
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
        onMouseXChanged: crosshair.follow(mouseX, mouseY)
        onMouseYChanged: crosshair.follow(mouseX, mouseY)
        onClicked: (mouse) => {
            crosshair.follow(mouse.x, mouse.y)
            crosshair.frozen = !crosshair.frozen
            if (crosshair.frozen)
                crosshair.center.sigSelectDemodulatingChannel(crosshair.channel, crosshair.sample)
            mouse.accepted = false
        }
    }
}
