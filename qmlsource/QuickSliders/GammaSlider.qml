import QtQuick

// Gamma of the sonar (0.5 .. 1.5); during playback an offset of -0.5 .. 0.5
// applied to the played pictures only.
QuickSlider {
    id: slider

    property var center
    property var cmdDialog
    property var iniInfo
    readonly property bool playback: center.isReadingFile
    readonly property real offset: playback ? value : 0

    function gammaText(g) {
        return center.fToFixedRemoveInvalidZeroAndDot(g, 2)
    }

    function send(g) {
        g = Math.round(g * 100) / 100
        setValue(g)
        if (playback) {
            center.sigGammaOffset(gammaText(g))
            return
        }
        holdOff.restart()
        cmdDialog.gammaSetting(gammaText(g))
        iniInfo.gamma = g
    }

    function followGamma() {
        if (!dragging && !holdOff.running && !playback)
            setValue(center.gamma)
    }

    // Playback pictures take an offset; live pictures the sonar's own gamma.
    function switchMode() {
        if (playback) {
            from = -0.5
            to = 0.5
            setValue(0)
        } else {
            from = 0.5
            to = 1.5
            setValue(center.gamma)
        }
    }

    objectName: "gammaSlider"
    iconSource: "../image/slider_gamma.svg"
    tipText: qsTr("对比度")
    enabled: center.f_connnectStatusIsConnected(center.m_connectStatus) || playback
    stepSize: 0.01
    visible: !center.isDoaData
    readout: gammaText(center.gamma + offset)

    onChosen: (value) => send(value)
    onStepped: (direction) => send(Math.max(from, Math.min(to, value + direction * 0.01)))
    Component.onCompleted: switchMode()

    HoldOffTimer {
        id: holdOff
        objectName: slider.objectName + ".holdOff"
        center: slider.center
        onTriggered: slider.followGamma()
    }
}
