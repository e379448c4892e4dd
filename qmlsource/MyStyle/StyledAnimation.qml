import QtQuick
import "Style"

// The interface's one easing animation, for Behaviors on sizes and positions.
NumberAnimation {
    duration: Style.animationDuration
    easing.type: Style.animationEasing
}
