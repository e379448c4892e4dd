import QtQuick
import QtQuick.Controls

// 2.5D beam: the fan of the steerable transducer drawn at its direction and
// opening, with inputs that send both values to the head.
Item {
    id: indicator

    property var center
    property var cmdDialog
    property real drawnOpening: 0
    property real drawnDirection: 0

    implicitHeight: fan.height + rows.height + 6

    function repaintWith(opening, direction) {
        drawnOpening = opening
        drawnDirection = direction
        fan.requestPaint()
    }

    Canvas {
        id: fan
        width: indicator.width
        height: width
        // Hidden (no 2.5D head), nothing is drawn: the header's angles change
        // with every new geometry, and the drawing would hold up that
        // geometry's first picture in the window's polish.
        visible: indicator.visible
        onWidthChanged: requestPaint()
        onVisibleChanged: requestPaint()
        onPaint: {
            if (!visible)
                return
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width / 2
            const cy = height / 2
            const r = width / 2
            const toRad = Math.PI / 180
            // Canvas angles grow clockwise; the fan's angles grow upwards.
            const from = (indicator.drawnDirection - indicator.drawnOpening / 2) * toRad
            const to = (indicator.drawnDirection + indicator.drawnOpening / 2) * toRad
            const gradient = ctx.createRadialGradient(cx, cy, 0, cx, cy, r)
            gradient.addColorStop(0, Qt.rgba(180 / 255, 220 / 255, 1, 0.95))
            gradient.addColorStop(0.4, Qt.rgba(100 / 255, 180 / 255, 1, 0.6))
            gradient.addColorStop(0.8, Qt.rgba(30 / 255, 100 / 255, 200 / 255, 0.3))
            gradient.addColorStop(1, Qt.rgba(30 / 255, 100 / 255, 200 / 255, 0))
            ctx.fillStyle = gradient
            ctx.beginPath()
            ctx.moveTo(cx, cy)
            ctx.arc(cx, cy, r, -to, -from, false)
            ctx.closePath()
            ctx.fill()
        }
    }

    Column {
        id: rows
        anchors.top: fan.bottom
        anchors.topMargin: 6
        anchors.right: parent.right
        width: Math.max(openingRow.implicitWidth, directionRow.implicitWidth)
        spacing: 4

        Beam25DRow {
            id: openingRow
            name: "beamOpening"
            width: rows.width
            label: qsTr("开角：")
            modelText: indicator.center.fToFixedRemoveInvalidZeroAndDot(indicator.center.verAngleReso, 2)
            onModelTextChanged: if (!inputFocused) indicator.repaintWith(Number(modelText), indicator.drawnDirection)
            onSubmitted: (text) => {
                indicator.cmdDialog.verAngle(text)
                indicator.repaintWith(Number(text), indicator.drawnDirection)
            }
        }
        Beam25DRow {
            id: directionRow
            name: "beamDirection"
            width: rows.width
            label: qsTr("朝向：")
            modelText: indicator.center.fToFixedRemoveInvalidZeroAndDot(indicator.center.trx25DDirectionAngle, 2)
            onModelTextChanged: if (!inputFocused) indicator.repaintWith(indicator.drawnOpening, Number(modelText))
            onSubmitted: (text) => {
                indicator.cmdDialog.trx25DDirectionAngle(text)
                indicator.repaintWith(indicator.drawnOpening, Number(text))
            }
        }
    }
}
