import QtQuick
import QtQuick.Controls
import "Style"

// Slider of the interface: a thin track filled up to a round white handle.
// Items declared inside it ride on the handle.
Slider {
    id: control

    default property alias handleContent: knob.data

    focusPolicy: Qt.NoFocus

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: 4
        radius: 2
        color: Style.footer
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: Style.buttonEdgeChecked
        }
    }

    handle: Rectangle {
        id: knob
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: 14
        height: 14
        radius: 7
        color: control.pressed ? Style.knobPressed : Style.knob
        border.color: Style.buttonEdgeChecked
    }
}
