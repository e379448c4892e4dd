import QtQuick
import "Style"

// A row of segments, one of them chosen; the highlight slides to the chosen
// one. Only the operator's choice emits chosen().
Rectangle {
    id: selector

    property var labels: []
    property int currentIndex: 0
    readonly property real segmentWidth: width / Math.max(1, labels.length)

    signal chosen(int index)

    implicitWidth: 150
    implicitHeight: 30
    radius: height / 2
    color: Style.switchOff

    Rectangle {
        objectName: "segmentHighlight"
        x: selector.currentIndex * selector.segmentWidth
        width: selector.segmentWidth
        height: selector.height
        radius: selector.radius
        color: Style.switchOn
        Behavior on x {
            NumberAnimation { duration: Style.segmentDuration; easing.type: Style.animationEasing }
        }
    }

    Row {
        Repeater {
            model: selector.labels

            Item {
                required property int index
                required property string modelData
                width: selector.segmentWidth
                height: selector.height

                Text {
                    anchors.centerIn: parent
                    text: parent.modelData
                    color: Style.text
                    font.pixelSize: Style.rowPixelSize
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        selector.currentIndex = parent.index
                        selector.chosen(parent.index)
                    }
                }
            }
        }
    }
}
