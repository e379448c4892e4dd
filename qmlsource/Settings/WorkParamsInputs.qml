import QtQuick
import "../MyStyle/Style"

// The typed working parameters, from the range down to the detection
// threshold. Range and brightness are also kept for the next connection.
Column {
    id: rows

    property var center
    property var cmdDialog
    property var iniInfo
    property var toolBar
    property var warningDialog
    property var noticeDialog

    function trimmed(v, decimals) {
        return center.fToFixedRemoveInvalidZeroAndDot(v, decimals)
    }

    InputRow {
        objectName: "rangeRow"
        width: rows.width
        label: qsTr("作用距离(m)：")
        maximumLength: 10
        modelText: rows.trimmed(rows.center.maxDist, 2)
        onSubmitted: (text) => {
            rows.cmdDialog.maxSetting(text)
            rows.iniInfo.curDist = Validators.number(text)
        }
    }
    InputRow {
        objectName: "brightnessRow"
        width: rows.width
        label: qsTr("亮度设置：")
        maximumLength: 10
        modelText: String(rows.center.brightness)
        onSubmitted: (text) => {
            rows.cmdDialog.luminSetting(text)
            rows.iniInfo.brightness = Math.trunc(Validators.number(text))
        }
    }
    InputRow {
        objectName: "syncDelayRow"
        width: rows.width
        label: qsTr("同步延迟(s)：")
        maximumLength: 10
        modelText: rows.trimmed(rows.center.syncDelay / 1000000, 6)
        onSubmitted: (text) => rows.cmdDialog.delaySetting(text)
    }
    InputRow {
        objectName: "frequencyRow"
        width: rows.width
        label: qsTr("中心频率(kHz)：")
        maximumLength: 10
        follows: false
        text: "720"
        onSubmitted: (text) => rows.cmdDialog.realFcSetting(text)
    }
    InputRow {
        objectName: "soundVelocityRow"
        width: rows.width
        label: qsTr("声速(m/s)：")
        maximumLength: 10
        modelText: rows.trimmed(rows.center.acousticVelocity, 2)
        onSubmitted: (text) => rows.cmdDialog.speedSetting(text)
    }
    InputRow {
        objectName: "openingAngleRow"
        width: rows.width
        label: qsTr("开角(°)：")
        maximumLength: 4
        modelText: rows.trimmed(rows.center.horAngleReso, 2)
        onSubmitted: (text) => rows.cmdDialog.angleResSetting(text)
    }
    InputRow {
        objectName: "firNRow"
        width: rows.width
        label: "FirN:"
        maximumLength: 10
        follows: false
        text: "0"
        onSubmitted: (text) => rows.cmdDialog.firNSetting(text)
    }
    InputRow {
        objectName: "doaFrequencyRow"
        width: rows.width
        visible: rows.center.haveDoaMode
        label: qsTr("doa频率：")
        maximumLength: 10
        follows: false
        onSubmitted: (text) => rows.center.sigDoaFre(Validators.number(text))
    }
    InputRow {
        objectName: "doaAngleRow"
        width: rows.width
        visible: rows.center.haveDoaMode
        label: qsTr("doa角度：")
        maximumLength: 10
        follows: false
        onSubmitted: (text) => rows.center.sigDoaAngle(Validators.number(text))
    }
    TvgRow {
        objectName: "tvgRow"
        width: rows.width
        center: rows.center
        cmdDialog: rows.cmdDialog
    }
    InputRow {
        objectName: "rangeResolutionRow"
        width: rows.width
        label: qsTr("距离分辨率(mm)：")
        maximumLength: 8
        modelText: rows.trimmed(rows.center.distReso * 1000, 2)
        onSubmitted: (text) => rows.cmdDialog.distResSetting(text)
    }
    InputRow {
        objectName: "workCycleRow"
        width: rows.width
        label: qsTr("工作周期(s/帧)：")
        maximumLength: 10
        modelText: rows.trimmed(rows.center.workCycle, 3)
        extraText: qsTr("自动")
        onSubmitted: (text) => rows.cmdDialog.periodSetting(text)
        onExtraPressed: rows.cmdDialog.periodSetting("0")
    }
    PowerRow {
        objectName: "powerRow"
        width: rows.width
        center: rows.center
        cmdDialog: rows.cmdDialog
        toolBar: rows.toolBar
    }
    SonarAddressRow {
        objectName: "sonarAddressRow"
        width: rows.width
        center: rows.center
        toolBar: rows.toolBar
        warningDialog: rows.warningDialog
        noticeDialog: rows.noticeDialog
    }
    ReceiveAddressRow {
        objectName: "receiveAddressRow"
        width: rows.width
        center: rows.center
        cmdDialog: rows.cmdDialog
        warningDialog: rows.warningDialog
    }
    ButtonRow {
        objectName: "receiverUpgradeRow"
        width: rows.width
        label: qsTr("接收机程序升级：")
        buttonText: qsTr("升级")
        onPressed: rows.warningDialog.ask(qsTr("接收机程序升级"), qsTr("确定要升级接收机程序吗?"),
                                          () => rows.cmdDialog.updateRcv())
    }
    InputRow {
        objectName: "thresholdRow"
        width: rows.width
        label: qsTr("检测阈值：")
        maximumLength: 10
        follows: false
        text: "0"
        onSubmitted: (text) => rows.cmdDialog.detectionThreshold(text)
    }
}
