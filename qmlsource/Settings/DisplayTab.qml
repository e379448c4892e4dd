import QtQuick
import "../ToolBar"
import "../MyStyle"
import "../MyStyle/Style"

// How the station shows things: second screen, overlays, attitude gauges,
// the demodulation chart, grid, frame mixing, conversions of recordings,
// the demodulation view and the language.
SettingsPage {
    id: page

    property var center
    property var rootWindow

    contentHeight: rows.implicitHeight

    Column {
        id: rows
        width: page.rowsWidth

        SwitchRow {
            id: projectionRow
            objectName: "projectionRow"
            width: rows.width
            label: qsTr("投屏：")
            modelValue: page.center.isScreenProjection
            onToggled: {
                if (page.center.isScreenProjection)
                    page.center.sigStopScreenProjection()
                else
                    page.center.sigStartScreenProjection()
            }
        }
        SwitchRow {
            objectName: "avoidanceRow"
            width: rows.width
            label: qsTr("避碰显示：")
            modelValue: page.center.isAvoidCollision
            onToggled: (checked) => page.center.isAvoidCollision = checked
        }
        SwitchRow {
            objectName: "postureRow"
            width: rows.width
            label: qsTr("姿态显示：")
            modelValue: page.rootWindow.postureVisible
            onToggled: (checked) => page.rootWindow.postureVisible = checked
        }
        SwitchRow {
            objectName: "brokenLineRow"
            width: rows.width
            label: qsTr("折线：")
            modelValue: page.center.isDemodulatingChart
            onToggled: (checked) => page.center.isDemodulatingChart = checked
        }
        SwitchRow {
            objectName: "gridRow"
            width: rows.width
            label: qsTr("网格：")
            modelValue: page.center.isShowSonarScale
            onToggled: (checked) => {
                page.center.isShowSonarScale = checked
                choices.setValue("isShowSonarScale", checked)
            }
        }
        Item {
            objectName: "filterRow"
            width: rows.width
            height: Style.rowHeight
            RowLabel {
                text: qsTr("滤波参数：")
            }
            SegmentSelector {
                objectName: "mixCountSelector"
                anchors.right: parent.right
                anchors.rightMargin: Style.rowMargin
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width * (1 - Style.labelShare) - Style.rowMargin
                labels: ["1", "2", "3"]
                currentIndex: 1
                onChosen: (index) => page.center.sigMixImgPixCount(index + 1)
            }
        }
        ConvertRow {
            id: mp4Row
            objectName: "mp4Row"
            width: rows.width
            label: qsTr("DB 转 mp4：")
            onFilesChosen: (files) => page.center.sigDBToMP4(files)
        }
        WebViewRow { objectName: "webViewRow"; width: rows.width; center: page.center }
        Mp4CodecRow {
            objectName: "mp4CodecRow"
            width: rows.width
            center: page.center
        }
        ConvertRow {
            id: evdRow
            objectName: "evdRow"
            width: rows.width
            label: qsTr("DB 转 evd：")
            lockWhileRunning: true
            onFilesChosen: (files) => {
                page.center.sigDBToEvd(files)
                page.center.sigTipsCMD(qsTr("DB 转 evd 开始"))
            }
            onFinished: page.center.sigTipsCMD(qsTr("DB 转 evd 结束"))
        }
        ComboRow {
            objectName: "demodulationModeRow"
            width: rows.width
            label: qsTr("解调数据显示方式：")
            model: [qsTr("扇形"), qsTr("全屏")]
            follows: false
            chosenIndex: 1
            onChosen: (index) => page.center.demodulation = index === 0
        }
        ComboRow {
            objectName: "languageRow"
            width: rows.width
            label: qsTr("语言：")
            model: ["简体中文", "English"]
            follows: false
            chosenIndex: _mLanguageSet.getLanguageIdx(_mLanguageSet.getCurrentLanguage())
            onChosen: (index) => _mLanguageSet.setLanguage(_mLanguageSet.getLanguageName(index))
        }
    }

    Connections {
        target: page.center
        function onSigNoScreen() {
            projectionRow.showValue(false)
        }
        function onSigDBToMP4ChangedRatio(inRatio) {
            mp4Row.progress(inRatio)
        }
        function onSigEvdTransformProcess(inProcess) {
            evdRow.progress(inProcess)
        }
    }

    DisplayChoices {
        id: choices
    }

    Component.onCompleted: page.center.isShowSonarScale = choices.boolValue("isShowSonarScale", true)
}
