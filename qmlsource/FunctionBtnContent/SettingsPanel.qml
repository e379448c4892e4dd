import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../MyStyle"
import "../MyStyle/Style"
import "../Settings"

// The settings panel that slides in from the right: working parameters and
// sonar configuration (offered while connected and not playing back) and
// the display settings.
Rectangle {
    id: panel

    property var rootWindow
    property var center
    property var cmdDialog
    property var iniInfo
    property var toolBar
    property var warningDialog
    property var confirmDialog
    property var blockingMask
    // The window was resized while the panel was open.
    property bool resizedOpen: false
    readonly property bool sonarControlsEnabled: center.f_connnectStatusIsConnected(center.m_connectStatus)
                                                 && !center.isReadingFile

    signal closeRequested()

    // Closed it takes no room at all, so a resize never lets it show.
    width: !rootWindow.isSettingsOpen ? 0
           : resizedOpen ? Math.min(500, rootWindow.width * rootWindow.panelRatio)
           : rootWindow.width - rootWindow.mainContentWidth
    Behavior on width { StyledAnimation {} }
    visible: width > 0
    color: Style.settingsPanel
    clip: true

    Connections {
        target: panel.rootWindow
        function onWidthChanged() {
            panel.resizedOpen = panel.rootWindow.isSettingsOpen
        }
        function onIsSettingsOpenChanged() {
            panel.resizedOpen = false
        }
    }

    // Keeps clicks from reaching the picture below.
    MouseArea {
        anchors.fill: parent
    }

    DialogTitle {
        id: titleBar
        width: parent.width
        height: Style.settingsTitleHeight
        radius: 0
        pixelSize: Style.settingsTitlePixelSize
        text: qsTr(" 设置")
        CloseMark {
            objectName: "settingsCloseMark"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onActivated: panel.closeRequested()
        }
    }

    TabBar {
        id: tabBar
        objectName: "settingsTabBar"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        currentIndex: 2
        background: Rectangle {
            color: Style.settingsPanel
        }
        SettingsTabButton {
            text: qsTr("工作参数")
        }
        SettingsTabButton {
            text: qsTr("声呐配置")
        }
        SettingsTabButton {
            text: qsTr("显示设置")
        }
    }

    StackLayout {
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        currentIndex: tabBar.currentIndex

        Rectangle {
            color: Style.settingsPage
            WorkParamsTab {
                objectName: "workParamsTab"
                anchors.fill: parent
                enabled: panel.sonarControlsEnabled
                panelWidth: panel.width
                center: panel.center
                cmdDialog: panel.cmdDialog
                iniInfo: panel.iniInfo
                toolBar: panel.toolBar
                warningDialog: panel.warningDialog
                noticeDialog: noticeDialog
            }
        }
        Rectangle {
            color: Style.settingsPage
            SonarConfigTab {
                objectName: "sonarConfigTab"
                anchors.fill: parent
                panelWidth: panel.width
                enabled: panel.sonarControlsEnabled
                cmdDialog: panel.cmdDialog
                toolBar: panel.toolBar
                confirmDialog: panel.confirmDialog
                blockingMask: panel.blockingMask
                noticeDialog: noticeDialog
            }
        }
        Rectangle {
            color: Style.settingsPage
            DisplayTab {
                objectName: "displayTab"
                anchors.fill: parent
                panelWidth: panel.width
                center: panel.center
                rootWindow: panel.rootWindow
            }
        }
    }

    NoticeDialog {
        id: noticeDialog
        objectName: "noticeDialog"
    }
}
