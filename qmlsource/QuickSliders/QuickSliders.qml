import QtQuick

// The four quick sliders stacked upwards from the bottom left of the
// picture: range at the bottom, then brightness, gamma and work mode. They
// follow the state model's values, except while the operator holds one or
// while a value just sent has not reached the sonar yet.
Column {
    id: stack

    property var center
    property var cmdDialog
    property var iniInfo
    property real windowWidth: 1024
    property real windowHeight: 768
    readonly property real rowHeight: windowHeight * 0.05
    readonly property alias workMode: workModeSlider
    readonly property alias gamma: gammaSlider
    readonly property alias brightness: brightnessSlider
    readonly property alias range: rangeSlider

    spacing: 4

    // The state model's changes that move the sliders.
    Connections {
        target: stack.center
        function onWorkModeChanged() { workModeSlider.followWorkMode() }
        function onSupportWorkModelChanged() { workModeSlider.setModes(stack.center.supportWorkModel) }
        function onGammaChanged() { gammaSlider.followGamma() }
        function onBrightnessChanged() { brightnessSlider.followBrightness() }
        function onBrightnessBaseChanged() { brightnessSlider.resetRange() }
        function onMaxDistChanged() { rangeSlider.followMaxDist() }
        function onMaxRangeChanged() { rangeSlider.followMaxRange() }
        // Playback began or ended: offsets and the 300 m range, or the sonar's own values.
        function onIsReadingFileChanged() {
            gammaSlider.switchMode()
            brightnessSlider.switchMode()
            rangeSlider.switchMode()
        }
    }

    WorkModeSlider {
        id: workModeSlider
        trackWidth: Math.max(150, 0.382 * 0.5 * stack.windowWidth)
        height: stack.rowHeight
        center: stack.center
        cmdDialog: stack.cmdDialog
    }
    GammaSlider {
        id: gammaSlider
        trackWidth: Math.max(210, 0.382 * 0.7 * stack.windowWidth)
        height: stack.rowHeight
        center: stack.center
        cmdDialog: stack.cmdDialog
        iniInfo: stack.iniInfo
    }
    BrightnessSlider {
        id: brightnessSlider
        trackWidth: Math.max(255, 0.382 * 0.85 * stack.windowWidth)
        height: stack.rowHeight
        center: stack.center
        cmdDialog: stack.cmdDialog
        iniInfo: stack.iniInfo
    }
    RangeSlider {
        id: rangeSlider
        trackWidth: Math.max(300, 0.382 * stack.windowWidth)
        height: stack.rowHeight
        center: stack.center
        cmdDialog: stack.cmdDialog
        iniInfo: stack.iniInfo
    }
}
