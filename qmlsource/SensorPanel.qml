import QtQuick
import "MyStyle"

// Depth with ordinary data; the passive detection readouts with DOA data.
InfoPanel {
    id: panel

    property var center
    property real windowWidth: 1024
    readonly property real textSize: windowWidth >= 1024 ? 18 : windowWidth * 0.0175
    readonly property bool live: center.f_connnectStatusIsConnected(center.m_connectStatus)
                                 || center.isReadingFile
    readonly property bool showDepth: live && !center.isDoaData

    visible: showDepth || center.isDoaData

    ReadoutText {
        objectName: "depthLine"
        text: qsTr("深度：") + (panel.center.press / 100).toFixed(2)
        font.pixelSize: panel.textSize
        visible: panel.showDepth
    }
    // The passive detection readouts: peak frequency, its peak-to-average
    // ratio, bearing and its peak-to-average ratio.
    ReadoutText {
        objectName: "doaFreqLine"
        text: qsTr("doa最大频率：") + (panel.center.doaFreq / 1000).toFixed(1) + "k"
        font.pixelSize: panel.textSize
        visible: panel.center.isDoaData
    }
    ReadoutText {
        text: qsTr("doa频率峰均比：") + panel.center.doaFregValue.toFixed(1)
        font.pixelSize: panel.textSize
        visible: panel.center.isDoaData
    }
    ReadoutText {
        text: qsTr("doa角度：") + panel.center.doa.toFixed(1) + "°"
        font.pixelSize: panel.textSize
        visible: panel.center.isDoaData
    }
    ReadoutText {
        text: qsTr("doa角度峰均比：") + panel.center.doaValue.toFixed(1)
        font.pixelSize: panel.textSize
        visible: panel.center.isDoaData
    }
}
