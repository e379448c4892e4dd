import QtQuick
import "../CppClass"
import "../MyStyle"

// Toolbar button with the screenshot menu below it. Every saved picture's
// path goes to the footer's tips.
Item {
    id: shotTool

    property var center
    readonly property alias menuOpen: menu.visible

    implicitWidth: 58
    implicitHeight: 58

    CppScreenShot {
        id: screenShot
    }

    ToolIconButton {
        id: button
        objectName: "screenShotButton"
        anchors.fill: parent
        iconSource: Qt.resolvedUrl("../image/capture.svg")
        tipText: qsTr("截屏")
        onClicked: menu.visible ? menu.close() : menu.open()
    }

    ScreenShotMenu {
        id: menu
        objectName: "screenShotMenu"
        y: shotTool.height + 4
        onChosen: (index) => {
            if (index === 0)
                shotTool.center.sigTipsCMD(screenShot.tipFor(screenShot.shotScreen(shotTool.Window.window)))
            else if (index === 1)
                shotTool.center.sigScreenShotOnlySonar()
            else
                shotTool.center.sigScreenShotGrid()
        }
    }
}
