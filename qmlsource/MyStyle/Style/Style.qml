pragma Singleton
import QtQuick

// The interface's colours, fonts, sizes and its one easing animation.
QtObject {
    // Behind the sonar picture: window, masks, overlay canvases, second screen.
    readonly property color background: "#001d41"
    readonly property color footer: "#4b627f"
    // Readouts on the picture and on the translucent white panels.
    readonly property color readout: "#ffff00"
    readonly property color panel: "#40ffffff"
    readonly property color text: "white"
    // Drawings over the picture: ruler, DOA line.
    readonly property color overlayLine: "white"
    readonly property color avoidanceMark: "#f0f8ff"
    readonly property color avoidanceTable: Qt.rgba(197 / 255, 221 / 255, 1, 1)

    // Toolbar buttons: icons white when off and yellow when on.
    readonly property color buttonFace: "#3a102d51"
    readonly property color buttonFaceHovered: "#5a2f5c8a"
    readonly property color buttonEdge: "#40ffffff"
    readonly property color buttonEdgeChecked: "#6cc0db"
    readonly property real disabledOpacity: 0.5
    readonly property real pressedScale: 0.88
    readonly property int pressDuration: 200
    // Drop-down menus under the toolbar.
    readonly property color menuText: "#e0e4ff"
    readonly property color menuBackground: "#102d51"
    // Current choice in a list of swatches.
    readonly property color currentMark: "#fcff00"
    // A step button while the pointer is over it.
    readonly property color stepHovered: "red"

    readonly property int readoutPixelSize: 18
    readonly property real toolSpacing: 8

    // Sliding panels, growing lists: one duration and easing everywhere.
    readonly property int animationDuration: 300
    readonly property int animationEasing: Easing.OutCubic

    // Toolbar row height (and button side) for a window width.
    function toolBarHeight(windowWidth) {
        return Math.min(58, windowWidth * 0.05)
    }
}
