import QtQuick
import "Style"

// Bold outlined readout of the attitude gauges, legible over any picture.
Text {
    color: Style.readout
    style: Text.Outline
    styleColor: Style.readoutShadow
    font.bold: true
}
