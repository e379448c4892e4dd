import QtQuick
import "../MyStyle/Style"

// Label at the left of a settings row; a long label wraps and shrinks to
// fit its share of the row.
Text {
    anchors.left: parent.left
    anchors.leftMargin: Style.rowMargin
    anchors.top: parent.top
    width: parent.width * Style.labelShare - Style.rowMargin
    height: Style.rowHeight
    color: Style.rowText
    font.pixelSize: Style.rowPixelSize
    fontSizeMode: Text.Fit
    minimumPixelSize: 10
    wrapMode: Text.Wrap
    verticalAlignment: Text.AlignVCenter
}
