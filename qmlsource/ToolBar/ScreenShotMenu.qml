import QtQuick
import QtQuick.Controls

// The screenshot button's menu: the whole window, the sonar image alone, or
// the image with its scale. Choosing an entry closes it.
Popup {
    id: menu

    // 0 window, 1 image, 2 grid.
    signal chosen(int index)

    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: "#102d51"
        radius: 4
    }

    contentItem: Column {
        Repeater {
            model: [qsTr("窗口"), qsTr("图像"), qsTr("网格")]

            delegate: Rectangle {
                required property int index
                required property string modelData

                objectName: "screenShotEntry" + index
                width: Math.max(menu.parent ? menu.parent.width * 1.6 : 90, label.implicitWidth + 24)
                height: 34
                color: entryArea.containsMouse ? "#1d4a7a" : "transparent"
                radius: 4

                Text {
                    id: label
                    anchors.centerIn: parent
                    text: parent.modelData
                    color: "#e0e4ff"
                    font.pixelSize: 15
                }

                MouseArea {
                    id: entryArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        menu.close()
                        menu.chosen(parent.index)
                    }
                }
            }
        }
    }
}
