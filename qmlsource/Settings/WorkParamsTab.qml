import QtQuick
import QtQuick.Controls
import "../MyStyle/Style"

// Working parameters of the head: the choices first, then the typed values.
// Each row shows the head's current value and sends one command when used.
SettingsPage {
    id: page

    property var center
    property var cmdDialog
    property var iniInfo
    property var toolBar
    property var warningDialog
    property var noticeDialog

    contentHeight: rows.implicitHeight

    Column {
        id: rows
        width: page.rowsWidth

        // Offered only by heads with a selectable vertical opening angle.
        ComboRow {
            objectName: "verticalAngleRow"
            width: rows.width
            visible: page.center.aesaModeFlag !== 0
            label: qsTr("垂直开角：")
            model: ["Mode 0", "Mode 1", "Mode 2"]
            modelIndex: page.center.aesaMode
            onChosen: (index) => page.cmdDialog.faesaModeSetting(String(index))
        }
        ComboRow {
            objectName: "syncModeRow"
            width: rows.width
            label: qsTr("同步模式：")
            model: ["Internal", "External", "Automatic", "Internal&Output"]
            modelIndex: page.center.syncModel
            onChosen: (index) => page.cmdDialog.syncSetting(index)
        }
        ComboRow {
            objectName: "signalModeRow"
            width: rows.width
            label: qsTr("信号模式：")
            model: ["Auto", "CW 30us", "CHIRP 1.6ms", "CHIRP 3.2ms", "CHIRP 6.4ms", "CW 10us", "CHIRP 1.0ms",
                    "CHIRP 2.5ms", "CW 5us"]
            modelIndex: page.center.sigModel
            onChosen: (index) => page.cmdDialog.sigModeSetting(index)
        }
        ComboRow {
            objectName: "windowFunctionRow"
            width: rows.width
            label: qsTr("窗函数：")
            model: ["Rectangle", "Chebyshev 30dB", "Chebyshev 50dB", "Chebyshev 80dB", "Hamming"]
            modelIndex: page.center.windowFunc
            onChosen: (index) => page.cmdDialog.winSetting(index)
        }
        ComboRow {
            objectName: "udpUploadRow"
            width: rows.width
            label: qsTr("udp数据上传：")
            model: ["true", "false"]
            follows: false
            onChosen: (index) => page.cmdDialog.setUdpSendFlag(index)
        }
        ComboRow {
            objectName: "dataSourceRow"
            width: rows.width
            label: qsTr("上传数据源：")
            model: ["Beam", "Demodulation", "Uncompressed", "PNG", "JPG"]
            modelIndex: page.center.packType
            onChosen: (index) => page.cmdDialog.dataSetting(index)
        }
        ComboRow {
            objectName: "improveRow"
            width: rows.width
            label: qsTr("动态改善：")
            model: ["false", "true"]
            modelIndex: page.center.dynImprove
            onChosen: (index) => page.cmdDialog.dynImproveSetting(index)
        }
        ComboRow {
            objectName: "fixedIpEnableRow"
            width: rows.width
            label: qsTr("静态IP使能：")
            model: ["false", "true"]
            follows: false
            onChosen: (index) => page.cmdDialog.dhcpFlay(index)
        }
        ComboRow {
            objectName: "medianFilterRow"
            width: rows.width
            label: qsTr("中值滤波：")
            model: ["false", "true"]
            follows: false
            chosenIndex: 1
            onChosen: (index) => page.cmdDialog.medianFilter(index)
        }

        WorkParamsInputs {
            width: rows.width
            center: page.center
            cmdDialog: page.cmdDialog
            iniInfo: page.iniInfo
            toolBar: page.toolBar
            warningDialog: page.warningDialog
            noticeDialog: page.noticeDialog
        }
    }
}
