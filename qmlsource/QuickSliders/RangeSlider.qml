import QtQml
import QtQuick
import "../Logging"

// Range of the sonar on a scale of usual ranges (1 m .. 150 m, then 50 m
// steps); the last position is exactly the limit of the current work mode
// (300 m during playback).
QuickSlider {
    id: slider

    property var center
    property var cmdDialog
    property var iniInfo
    readonly property var scaleSteps: [1, 2, 5, 7.5, 10, 15, 20, 30, 40, 50, 75, 100, 120, 150]
    // Metres at the last position.
    property real limit: 150
    readonly property bool playback: center.isReadingFile

    // Scale position of a range: the first step at least as far.
    function indexOf(d) {
        const last = scaleSteps.length - 1
        if (d > scaleSteps[last])
            return last + Math.ceil((d - scaleSteps[last]) / 50)
        if (d < scaleSteps[0]) {
            belowScaleLog.log("该距离小于最小刻度的距离，请检查代码：MaxDistSlider.qml 文件的f_getRulerEndScale 函数")
            return 0
        }
        return scaleSteps.findIndex((s) => s >= d)
    }

    function metresOf(i) {
        const last = scaleSteps.length - 1
        let d
        if (i < 0) {
            console.log(lcInterface, "刻度小于0：", i)
            d = 0
        } else if (i === Math.round(to)) {
            d = limit
        } else if (i > last) {
            d = scaleSteps[last] + 50 * (i - last)
        } else {
            d = scaleSteps[i]
        }
        console.log(lcInterface, "从刻度获得距离：", i, " 距离：", d)
        return d
    }

    function send(i) {
        i = Math.max(0, Math.min(Math.round(to), i))
        setValue(i)
        holdOff.restart()
        const d = metresOf(i)
        cmdDialog.maxSetting(String(d))
        iniInfo.curDist = d
    }

    function followMaxDist() {
        if (playback || (!dragging && !holdOff.running))
            setValue(indexOf(center.maxDist))
    }

    // The last position is the limit; the handle stays on the model's range.
    function setLimit(metres) {
        limit = metres
        to = indexOf(metres)
        setValue(indexOf(center.maxDist))
    }

    function followMaxRange() {
        if (!playback)
            setLimit(center.maxRange)
    }

    function switchMode() {
        setLimit(playback ? 300 : center.maxRange)
    }

    objectName: "rangeSlider"
    iconSource: "../image/slider_range.svg"
    tipText: qsTr("距离")
    enabled: center.f_connnectStatusIsConnected(center.m_connectStatus) && !playback
    from: 0
    to: scaleSteps.length - 1
    stepSize: 1
    visible: !center.isDoaData
    readout: center.fToFixedRemoveInvalidZeroAndDot(center.maxDist, 2)

    onChosen: (value) => send(Math.round(value))
    onStepped: (direction) => send(Math.round(value) + direction)
    Component.onCompleted: setValue(indexOf(center.maxDist))

    // The range follows every frame header, damaged ones too.
    RepeatedLog {
        id: belowScaleLog
    }

    HoldOffTimer {
        id: holdOff
        objectName: slider.objectName + ".holdOff"
        center: slider.center
        onTriggered: slider.followMaxDist()
    }

    LoggingCategory {
        id: lcInterface
        name: "orv.interface"
    }
}
