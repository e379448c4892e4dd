import QtQuick
import "Style"

Text {
    color: Style.readout
    font.pixelSize: Style.readoutPixelSize
}
