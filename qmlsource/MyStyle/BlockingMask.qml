import QtQuick
import QtQuick.Controls
import "Style"

// Covers the whole window, swallows the mouse and shows a busy animation.
Popup {
    id: mask

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    dim: false
    padding: 0
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Style.maskColour
        opacity: Style.maskOpacity
    }

    contentItem: Item {
        BusyIndicator {
            anchors.centerIn: parent
            width: Style.busySize
            height: Style.busySize
            running: mask.visible
        }
    }
}
