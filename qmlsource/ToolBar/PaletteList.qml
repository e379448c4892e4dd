import QtQuick
import "../MyStyle/Style"

// The palettes 0 to 6 as horizontal gradient swatches; the current one is
// framed. Choosing one colours the picture through the state model and is
// remembered; the remembered palette is put into the model on creation.
Rectangle {
    id: list

    property var center
    // A preview of each palette: its ramp through a few of its colours.
    readonly property var swatches: [
        [[0, "#000000"], [1, "#ffffff"]],
        [[0, "#020100"], [0.49, "#f29a00"], [0.63, "#fff0c6"], [1, "#ffffff"]],
        [[0, "#140301"], [0.47, "#d91f12"], [0.86, "#cebf1b"], [1, "#f9e619"]],
        [[0, "#010900"], [0.1, "#093903"], [0.31, "#648800"], [0.46, "#a9c201"], [0.66, "#f2fa5b"], [1, "#fefffd"]],
        [[0, "#00061a"], [0.14, "#001962"], [0.25, "#003991"], [0.35, "#006bb6"], [0.52, "#01c1e6"], [0.69, "#5bfaff"],
         [1, "#f5ffff"]],
        [[0, "#000004"], [0.16, "#00018d"], [0.36, "#007afe"], [0.54, "#7fcf7e"], [0.69, "#fdfe01"], [1, "#fffff9"]],
        [[0, "#001030"], [0.13, "#002141"], [0.82, "#afd050"], [0.95, "#eef030"], [0.99, "#fdfd30"], [1, "#ff0000"]]
    ]
    readonly property real padding: 6
    readonly property real swatchHeight: (height - 2 * padding - (swatches.length - 1) * padding) / swatches.length

    function choose(index) {
        center.colorTable = index
        choices.setValue("colorTable", index)
    }

    objectName: "paletteList"
    radius: 6
    color: Style.menuBackground
    Component.onCompleted: center.colorTable = choices.intValue("colorTable", 1)

    DisplayChoices {
        id: choices
    }

    Column {
        x: list.padding
        y: list.padding
        spacing: list.padding

        Repeater {
            model: list.swatches.length

            Item {
                id: swatch
                required property int index
                readonly property bool current: list.center.colorTable === index

                objectName: "paletteSwatch" + index
                width: list.width - 2 * list.padding
                height: list.swatchHeight

                Canvas {
                    anchors.fill: parent
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const gradient = ctx.createLinearGradient(0, 0, width, 0)
                        for (const stop of list.swatches[swatch.index])
                            gradient.addColorStop(stop[0], stop[1])
                        ctx.fillStyle = gradient
                        ctx.beginPath()
                        ctx.roundedRect(0, 0, width, height, 6, 6)
                        ctx.fill()
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: "transparent"
                    border.width: swatch.current ? 2 : 0
                    border.color: Style.currentMark
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.choose(swatch.index)
                }
            }
        }
    }
}
