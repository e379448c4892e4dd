pragma Singleton
import QtQuick

// The interface's colours, fonts, sizes and its one easing animation.
QtObject {
    // Behind the sonar picture: window, masks, overlay canvases, second screen,
    // title bars.
    readonly property color background: "#001d41"
    readonly property color footer: "#4b627f"
    readonly property color footerSeparator: "#a0b4cc"
    // Footer tips, alternating rows.
    readonly property color tipRowEven: "#5b627f"
    readonly property color tipRowOdd: "#5b626f"
    // Readouts on the picture and on the translucent white panels.
    readonly property color readout: "#ffff00"
    readonly property color readoutShadow: "black"
    readonly property color alarm: "#ff4040"
    readonly property color recordBadge: "#e0d01010"
    readonly property color panel: "#40ffffff"
    readonly property color text: "white"
    // Drawings over the picture: ruler, DOA line, demodulation crosshair.
    readonly property color overlayLine: "white"
    readonly property color crosshair: "yellow"
    readonly property color avoidanceMark: "#f0f8ff"
    readonly property color avoidanceTable: settingsPage
    readonly property color tableHeader: "white"
    readonly property color tableText: "black"
    readonly property color tableRow: "black"

    // Toolbar buttons: icons white when off and yellow when on.
    readonly property color buttonFace: "#3a102d51"
    readonly property color buttonFaceHovered: "#5a2f5c8a"
    readonly property color buttonEdge: "#40ffffff"
    readonly property color buttonEdgeChecked: "#6cc0db"
    readonly property real disabledOpacity: 0.5
    readonly property real pressedScale: 0.88
    readonly property int pressDuration: 200
    // One turn of the busy ring of a searching button.
    readonly property int spinDuration: 1000
    // Drop-down menus under the toolbar.
    readonly property color menuText: "#e0e4ff"
    readonly property color menuBackground: "#102d51"
    // Current choice in a list of swatches.
    readonly property color currentMark: "#fcff00"
    // A step button while the pointer is over it.
    readonly property color stepHovered: "red"
    // Slider knobs, list entries: idle and pressed or chosen.
    readonly property color knob: "#ffffff"
    readonly property color knobPressed: "#cae4f6"
    readonly property color listEntry: "#cae4f6"
    readonly property color listEntryCurrent: buttonEdgeChecked
    readonly property color speedText: "#ffd23f"
    readonly property int bubblePixelSize: 13
    // Playback bar: the window background, partly transparent.
    readonly property real playbackBarOpacity: 0.65

    // Dialogs, the connect box and the settings panel.
    readonly property color dialogBackground: "#e9eef6"
    readonly property color dialogEdge: footer
    readonly property color dialogText: "black"
    readonly property real dialogRadius: 6
    readonly property int titleBarHeight: 36
    readonly property int titlePixelSize: 18
    readonly property int dialogPixelSize: 18
    readonly property int listPixelSize: 16
    readonly property int smallPixelSize: 14
    readonly property color closeMarkHovered: "#FF6666"
    readonly property real closeMarkPressedScale: 0.8
    readonly property int closeMarkDuration: 100
    // Busy cover over the whole window.
    readonly property color maskColour: "lightgrey"
    readonly property real maskOpacity: 0.5
    readonly property int busySize: 200

    // Settings panel: frame, pages, tabs and rows.
    readonly property color settingsPanel: "#729cd1"
    readonly property color settingsPage: Qt.rgba(197 / 255, 221 / 255, 1, 1)
    readonly property color tabSelected: "red"
    readonly property color tabIdle: "blue"
    readonly property color rowText: background
    readonly property color inputText: "blue"
    readonly property color invalidText: "red"
    readonly property color switchOn: "#1a4d99"
    readonly property color switchOff: "#a8b5cc"
    readonly property color actionHovered: "#5a8ac4"
    readonly property color pieFill: "#1a4d99"
    readonly property color pieTrack: "#40001d41"
    readonly property int settingsTitleHeight: 40
    readonly property int settingsTitlePixelSize: 20
    readonly property int rowHeight: 40
    readonly property int rowPixelSize: 18
    // Smallest size a long row label shrinks to before it is elided.
    readonly property int rowMinimumPixelSize: 14
    readonly property int setButtonWidth: 55
    readonly property int setButtonPixelSize: 17
    readonly property int actionRowHeight: 24
    readonly property real rowMargin: 10
    // Share of a row taken by its label.
    readonly property real labelShare: 0.4
    readonly property int segmentDuration: 200
    readonly property int footerPixelSize: 15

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
