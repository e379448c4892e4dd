import QtQuick
import "../MyStyle/Style"

// Actions on the head: calibrations, its stored configuration, time, version
// and a new program. The waits are covered by the busy cover, which the
// façade's result signals take away again.
SettingsPage {
    id: page

    property var cmdDialog
    property var toolBar
    property var confirmDialog
    property var blockingMask
    property var noticeDialog
    readonly property alias upgradeDialog: upgradeDialog

    function calibrateCompass() {
        confirmDialog.ask(function () {
            page.blockingMask.open()
            page.cmdDialog.compassSetting()
        })
    }

    function zeroPressure() {
        blockingMask.open()
        cmdDialog.pressZeroSetting()
    }

    function saveConfiguration() {
        if (toolBar.m_start)
            noticeDialog.show(qsTr("警告"), qsTr("启动状态下无法保存！"))
        else
            cmdDialog.saveConfigInfo()
    }

    function queryVersion() {
        blockingMask.open()
        cmdDialog.getVersionInfo()
    }

    function upgrade() {
        if (cmdDialog.updateApp())
            upgradeDialog.open()
    }

    contentHeight: actions.implicitHeight + Style.rowMargin * 4

    Column {
        id: actions
        x: Style.rowMargin * 2
        y: Style.rowMargin * 2
        spacing: Style.rowMargin * 2

        ActionRow {
            objectName: "compassAction"
            text: qsTr(" 指南针校准")
            iconSource: "../image/action_compass.svg"
            onActivated: page.calibrateCompass()
        }
        ActionRow {
            objectName: "pressureAction"
            text: qsTr(" 压力校准")
            iconSource: "../image/action_pressure.svg"
            onActivated: page.zeroPressure()
        }
        ActionRow {
            objectName: "saveConfigAction"
            text: qsTr(" 保存配置")
            iconSource: "../image/action_save.svg"
            onActivated: page.saveConfiguration()
        }
        ActionRow {
            objectName: "factoryResetAction"
            text: qsTr(" 恢复出厂配置")
            iconSource: "../image/action_restore.svg"
            onActivated: page.confirmDialog.confirm(qsTr("恢复出厂配置"),
                qsTr("确定要恢复出厂配置吗?声呐的全部设置将回到出厂时的值!"), () => page.cmdDialog.restoreFacSet())
        }
        ActionRow {
            objectName: "timeServiceAction"
            text: qsTr(" 授时")
            iconSource: "../image/action_time.svg"
            onActivated: page.cmdDialog.timeService()
        }
        ActionRow {
            objectName: "versionAction"
            text: qsTr(" 版本信息")
            iconSource: "../image/action_version.svg"
            onActivated: page.queryVersion()
        }
        ActionRow {
            objectName: "upgradeAction"
            text: qsTr(" 升级程序")
            iconSource: "../image/action_upgrade.svg"
            onActivated: page.upgrade()
        }
    }

    UpgradeDialog {
        id: upgradeDialog
        cmdDialog: page.cmdDialog
        blockingMask: page.blockingMask
    }
}
