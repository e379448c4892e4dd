import QtQml
import QtQuick

// Work mode: picks one of the modes the sonar offers (supportWorkModel) and
// shows its working frequency.
QuickSlider {
    id: slider

    property var center
    property var cmdDialog
    // The mode numbers the sonar offers, as texts; the slider walks through them.
    property var modes: []
    readonly property real frequency: center.frequency

    // Slider position of the model's mode.
    function positionOfMode() {
        const i = modes.indexOf(String(center.workMode))
        return i >= 0 ? i : center.workMode
    }

    function followWorkMode() {
        center.fUpdateFrequency(center.workMode)
        if (!dragging)
            setValue(positionOfMode())
    }

    function setModes(list) {
        modes = list
        if (!dragging)
            setValue(positionOfMode())
    }

    function send(position) {
        setValue(position)
        if (position < 0 || position >= modes.length) {
            console.warn(lcInterface, "警告设置的模式超过声呐拥有的模式，设置失败")
            setValue(positionOfMode())
            return
        }
        const mode = parseInt(modes[position])
        cmdDialog.switchWorkMode(mode)
        center.f_updateMaxRange(mode)
        center.fUpdateFrequency(mode)
    }

    objectName: "workModeSlider"
    iconSource: "../image/slider_mode.svg"
    tipText: qsTr("模式")
    enabled: center.f_connnectStatusIsConnected(center.m_connectStatus) && !center.isReadingFile
    from: 0
    to: center.isReadingFile ? 1 : center.workModeNum - 1
    stepSize: 1
    visible: to > 0 && !center.isDoaData
    readout: frequency > 1000000 ? center.fToFixedRemoveInvalidZeroAndDot(frequency / 1000000, 3) + " M"
                                 : center.fToFixedRemoveInvalidZeroAndDot(frequency / 1000, 3) + " K"
    readoutVisible: !center.isReadingFile

    onChosen: (value) => send(Math.round(value))
    onStepped: (direction) => send(Math.max(from, Math.min(to, Math.round(value) + direction)))
    Component.onCompleted: setModes(center.supportWorkModel)

    LoggingCategory {
        id: lcInterface
        name: "orv.interface"
    }
}
