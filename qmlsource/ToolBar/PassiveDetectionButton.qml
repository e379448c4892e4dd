import QtQuick
import "../MyStyle"

// Starts and stops passive (direction-of-arrival) detection; shown only for
// a sonar that offers it.
ToolIconButton {
    property var bar

    objectName: "passiveDetectionButton"
    width: bar.buttonSize
    height: bar.buttonSize
    visible: bar.center.haveDoaMode
    checkable: true
    iconSource: checked ? Qt.resolvedUrl("../image/detect_stop.svg") : Qt.resolvedUrl("../image/detect_start.svg")
    tipText: checked ? qsTr("停止") : qsTr("被动检测")

    onClicked: {
        if (checked) {
            bar.cmdDialog.passiveDetection(1)
            bar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "被动检测"))
        } else {
            bar.cmdDialog.passiveDetection(0)
            bar.sonarStateReported(QT_TRANSLATE_NOOP("MainFooter", "停止被动检测"))
        }
    }
}
