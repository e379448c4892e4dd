import QtQuick
import "MyStyle"

// Sonar status: name, address, frame number, packet time and, with
// demodulation data, the strongest channel.
InfoPanel {
    id: panel

    property var center
    property real windowWidth: 1024
    readonly property real textSize: windowWidth >= 1024 ? 18 : windowWidth * 0.0175
    readonly property bool live: center.f_connnectStatusIsConnected(center.m_connectStatus)

    visible: live || center.isReadingFile

    ReadoutText {
        text: panel.center.deviceName
        font.pixelSize: panel.textSize
    }
    ReadoutText {
        objectName: "dstIpLine"
        text: panel.center.dstIp
        font.pixelSize: panel.textSize
        visible: !panel.center.isReadingFile
    }
    ReadoutText {
        text: qsTr("帧号：") + panel.center.frameSerialNum
        font.pixelSize: panel.textSize
    }
    ReadoutText {
        text: panel.center.fGetBeiJingTimeFromUTC(panel.center.utcTime)
        font.pixelSize: panel.textSize
    }
    ReadoutText {
        objectName: "maxChannelLine"
        text: qsTr("最大值通道：") + panel.center.sumPointValue
        font.pixelSize: panel.textSize
        visible: panel.center.isDemodulationType(panel.center.packType) && panel.center.sumDemodulation
    }
}
