import QtQuick

// Brightness (gain) of the sonar (0 .. 60); during playback an offset of
// -10 .. 10 applied to the played pictures only.
QuickSlider {
    id: slider

    property var center
    property var cmdDialog
    property var iniInfo
    readonly property bool playback: center.isReadingFile
    readonly property int offset: playback ? Math.round(value) : 0

    function send(b) {
        setValue(b)
        if (playback) {
            center.sigBrightnessOffset(b)
            return
        }
        cmdDialog.luminSetting(String(b))
        iniInfo.brightness = b
        holdOff.restart()
    }

    function followBrightness() {
        if (!dragging && !holdOff.running && !playback)
            setValue(center.brightness)
    }

    // A new sonar (or base brightness): the full live range again.
    function resetRange() {
        if (holdOff.running || playback)
            return
        from = 0
        to = 60
        setValue(center.brightness)
    }

    function switchMode() {
        if (playback) {
            from = -10
            to = 10
            setValue(0)
        } else {
            from = 0
            to = 60
            setValue(center.brightness)
        }
    }

    objectName: "brightnessSlider"
    iconSource: "../image/slider_brightness.svg"
    tipText: qsTr("亮度")
    enabled: center.f_connnectStatusIsConnected(center.m_connectStatus) || playback
    stepSize: 1
    visible: !center.isDoaData
    readout: String(center.brightness + offset)

    onChosen: (value) => send(Math.round(value))
    onStepped: (direction) => {
        const b = Math.round(value) + direction
        if (b >= from && b <= to)
            send(b)
    }
    Component.onCompleted: switchMode()

    HoldOffTimer {
        id: holdOff
        objectName: slider.objectName + ".holdOff"
        center: slider.center
        onTriggered: slider.followBrightness()
    }
}
