import QtQuick
import QtQuick.Controls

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
        color: "lightgrey"
        opacity: 0.5
    }

    contentItem: Item {
        BusyIndicator {
            anchors.centerIn: parent
            width: 200
            height: 200
            running: mask.visible
        }
    }
}
