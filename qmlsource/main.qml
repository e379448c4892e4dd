import QtQuick
import QtQuick.Controls
import "CppClass"
import "FunctionBtnContent"
import "MyStyle"
import "MyStyle/Style"
import "QuickSliders"

ApplicationWindow {
    id: g_rootWindow

    property bool isSettingsOpen: false
    property real mainContentWidth: width
    readonly property real panelRatio: panelRatioFor(width)
    // Shows the attitude gauges; switched from the display settings.
    property bool postureVisible: false

    // Also used by the width handler, which may run before panelRatio follows.
    function panelRatioFor(windowWidth) {
        return windowWidth <= 1024 ? 0.36 : (windowWidth <= 1440 ? 0.3 : 0.25)
    }

    function setSettingsOpen(open) {
        isSettingsOpen = open
        mainContentWidth = open ? width * (1 - panelRatioFor(width)) : width
    }

    function reactToConnectStatus() {
        const c = infoCenter
        if (c.f_connnectStatusIsConnected(c.m_connectStatus)) {
            connectDialog.close()
            mainFooter.sonarState = QT_TRANSLATE_NOOP("MainFooter", "已连接")
            mainFooter.appendTip(qsTr("已连接：") + c.deviceName)
            quickSliders.brightness.resetRange()
            c.f_updateMaxRange(c.workMode)
        } else if (c.f_connectStatusIsTryConnect(c.m_connectStatus)) {
            mainFooter.sonarState = QT_TRANSLATE_NOOP("MainFooter", "连接中")
            mainFooter.appendTip(qsTr("连接中"))
        } else {
            mainFooter.sonarState = QT_TRANSLATE_NOOP("MainFooter", "未连接")
            mainFooter.appendTip(qsTr("点击连接声纳"))
            toolBar.resetToDisconnected()
        }
    }

    width: 1024
    height: 768
    // Below this the picture would shrink to a sliver between the panels.
    minimumWidth: 1024
    minimumHeight: 600
    visible: true
    title: devName
    color: Style.background

    onWidthChanged: mainContentWidth = isSettingsOpen ? width * (1 - panelRatioFor(width)) : width

    // Stop the second screen first, then the sonar and its transmitter.
    onClosing: {
        infoCenter.sigStopScreenProjection()
        cmdDialog.startSetting(0)
        cmdDialog.txSetting("0")
    }

    footer: MainFooter {
        id: mainFooter
        objectName: "mainFooter"
        center: infoCenter
        versionText: versionNum + " " + buildTime
    }

    CppInformationCenter {
        id: infoCenter

        showImageWidth: showImage.width
        showImageHeight: showImage.height

        onPauseWindowChanged: pauseWindow ? blockingMask.open() : blockingMask.close()
        onSigTipsCMD: (inMsg) => mainFooter.appendTip(inMsg)
        onSigTipsDialog: (inTitle, inMsg) => warningDialog.showTips(inTitle, inMsg)
        onConnectStatusChanged: g_rootWindow.reactToConnectStatus()
        onWorkModeChanged: {
            if (!isReadingFile)
                f_updateMaxRange(workMode)
        }
        onMirrorHorChanged: overlays.repaintAvoidance()
        onSigUpdateAvoidCollisionMsgs: (inMsgs) => overlays.avoidanceTargets.update(inMsgs)
    }

    CppCmdDialog {
        id: cmdDialog

        onSig_cmdMsg: (a_cmdMsg) => infoCenter.sigTipsCMD(a_cmdMsg)
        onSigSendCMDErrno: {
            warningDialog.showTips(qsTr("错误"), qsTr("tcp连接异常，请重新建立连接"), true)
            disconnected()
            infoCenter.f_setConnectStatusNone()
        }
        onSigCompassRes: (compassRes) => {
            warningDialog.showCompassResult(compassRes)
            blockingMask.close()
        }
        onSigCloseForbiddenMask: blockingMask.close()
        onSigErrCirSet: warningDialog.showTips(qsTr("错误"), qsTr("工作周期超出范围"), true)
        onSigDialogMessage: (inTitle, inText, inWarning) => warningDialog.showTips(inTitle, inText, inWarning)
    }

    CppIniInfo { id: iniInfo }

    LanguageSwitchReactions { footer: mainFooter; confirmDialog: confirmDialog }

    // Films the window beside a recording (the record button starts and stops it).
    CppOpenCVCreateVideo {
        id: videoWriter
    }

    Item {
        id: mainContent
        objectName: "mainContent"

        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: g_rootWindow.mainContentWidth
        Behavior on width { StyledAnimation {} }
        clip: true

        // Drawn where the panels leave room (below the toolbar, above the
        // sliders and gauges, beside the avoidance table), so that none lies on
        // the fan or its labels; in whole pixels, as the pipeline draws it. The
        // DOA grid fills its area to the corners: it starts below the readouts.
        // The pipeline forms the picture whole (turned, mirrored, with its
        // scales); the item only shows it.
        CppShowImage {
            id: showImage
            y: Math.ceil(infoCenter.isDoaData ? readoutPanels.readoutsBottom + 4 : toolBar.y + toolBar.height + 4)
            width: Math.floor(avoidanceTable.visible && avoidanceTable.x > parent.width / 2 ? avoidanceTable.x - 8
                                                                                            : parent.width)
            height: Math.max(0, Math.floor(Math.min(quickSliders.y, attitudeGauges.visible ? attitudeGauges.y
                                                                                            : parent.height)
                                           - 4 - y))
        }

        // One click collapses the tips and closes the settings panel; two
        // clicks within the interval belong to playback.
        ImageClickArea {
            anchors.fill: parent
            onClickedOnce: {
                mainFooter.collapseTips()
                g_rootWindow.setSettingsOpen(false)
                if (infoCenter.isReadingFile)
                    playbackBar.toggleShown()
            }
            onClickedTwice: {
                if (infoCenter.isReadingFile)
                    playbackBar.togglePlay()
            }
        }

        PictureOverlays {
            id: overlays
            anchors.fill: showImage
            center: infoCenter
            rangingOn: toolBar.rangingOn
        }

        ReadoutPanels {
            id: readoutPanels
            anchors.fill: parent
            center: infoCenter
            windowWidth: g_rootWindow.width
            toolBarBottom: toolBar.y + toolBar.height
        }

        AvoidanceTable {
            id: avoidanceTable
            // Below the sensor panel, whose depth it would hide.
            y: readoutPanels.sensorBottom + 10
            targets: overlays.avoidanceTargets.list
            visible: infoCenter.isAvoidCollision
        }

        AttitudeGauges {
            id: attitudeGauges
            objectName: "attitudeGauges"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            visible: g_rootWindow.postureVisible && !infoCenter.isDoaData
            center: infoCenter
            windowWidth: g_rootWindow.width
            windowHeight: g_rootWindow.height
        }

        Beam25DIndicator {
            objectName: "beam25DIndicator"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.bottom: attitudeGauges.visible ? attitudeGauges.top : parent.bottom
            anchors.bottomMargin: attitudeGauges.visible ? 30 : 10
            width: g_rootWindow.height * 0.3
            height: implicitHeight
            visible: infoCenter.orv25DModeFlag === 1
            center: infoCenter
            cmdDialog: cmdDialog
        }

        QuickSliders {
            id: quickSliders
            objectName: "quickSliders"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.bottom: playbackBar.visible ? playbackBar.top : parent.bottom
            // Above the footer's tip list while it is opened over the picture.
            anchors.bottomMargin: 10 + (mainFooter.tipsExpanded ? mainFooter.rowHeight * 4 : 0)
            Behavior on anchors.bottomMargin { StyledAnimation {} }
            center: infoCenter
            cmdDialog: cmdDialog
            iniInfo: iniInfo
            windowWidth: g_rootWindow.width
            windowHeight: g_rootWindow.height
        }

        PlaybackBar {
            id: playbackBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(72, g_rootWindow.height * 0.1)
            center: infoCenter
        }

        ConnectDialog {
            id: connectDialog
            objectName: "connectDialog"
            anchors.centerIn: parent
            width: Math.max(450, g_rootWindow.width * 0.35)
            height: Math.max(250, g_rootWindow.height * 0.45)
            center: infoCenter
        }

        WarningDialog {
            id: warningDialog
            objectName: "warningDialog"
            cmdDialog: cmdDialog
        }

        ConfirmDialog { id: confirmDialog; objectName: "confirmDialog" }
    }

    // Over the picture and, where it reaches that far, over the settings panel's column.
    MainToolBar {
        id: toolBar
        objectName: "toolBar"
        x: 10
        y: 5
        center: infoCenter
        cmdDialog: cmdDialog
        connectDialog: connectDialog
        windowWidth: g_rootWindow.width
        settingsOpen: g_rootWindow.isSettingsOpen
        // Above the picture and the settings panel, so that no button and
        // not the palette list is ever covered.
        z: 3
        onSonarStateReported: (sourceText) => mainFooter.sonarState = sourceText
        onSettingsRequested: (open) => g_rootWindow.setSettingsOpen(open)
    }

    SettingsPanel {
        objectName: "settingsPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        // Starts below the toolbar when the toolbar reaches into its column.
        anchors.topMargin: toolBar.x + toolBar.width > g_rootWindow.mainContentWidth ? toolBar.y + toolBar.height + 5 : 0
        anchors.bottom: parent.bottom
        rootWindow: g_rootWindow
        center: infoCenter
        cmdDialog: cmdDialog
        iniInfo: iniInfo
        toolBar: toolBar
        warningDialog: warningDialog
        confirmDialog: confirmDialog
        blockingMask: blockingMask
        onCloseRequested: g_rootWindow.setSettingsOpen(false)
    }

    BlockingMask {
        id: blockingMask
        objectName: "blockingMask"
    }
}
