import QtQuick
import QtQuick.Controls
import "Style"

// On/off switch of the settings: a track blue when on, grey when off, and a
// knob that slides across. Only the operator's toggling emits toggled().
Switch {
    id: control

    focusPolicy: Qt.NoFocus
    padding: 0
    implicitWidth: indicator.implicitWidth
    implicitHeight: indicator.implicitHeight

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 26
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Style.switchOn : Style.switchOff
        Behavior on color {
            ColorAnimation { duration: Style.pressDuration }
        }

        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 6
            height: width
            radius: width / 2
            color: control.down ? Style.knobPressed : Style.knob
            Behavior on x {
                NumberAnimation { duration: Style.pressDuration; easing.type: Style.animationEasing }
            }
        }
    }
    contentItem: Item {}
}
