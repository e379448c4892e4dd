import QtQuick
import "../MyStyle"

// Switches the transmitter on at automatic power or off; offered while the
// sonar is started.
ToolIconButton {
    property var bar
    property bool sonarStarted: false
    readonly property bool transmitting: bar.emitText !== 0

    objectName: "transmitButton"
    width: bar.buttonSize
    height: bar.buttonSize
    enabled: sonarStarted
    iconSource: transmitting ? Qt.resolvedUrl("../image/transmit_on.svg") : Qt.resolvedUrl("../image/transmit_off.svg")
    tipText: transmitting ? qsTr("关闭发射") : qsTr("发射")

    onClicked: {
        if (!transmitting) {
            bar.cmdDialog.txSetting("255")
            bar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "已发射"))
            bar.emitText = 255
        } else {
            bar.cmdDialog.txSetting("0")
            bar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "未发射"))
            bar.emitText = 0
        }
    }
}
