import QtQuick
import QtQuick.Controls
import "../MyStyle/Style"

// Label at the left of a settings row. A long label wraps at word boundaries
// onto a second line, in a slightly smaller font if it must; what still does
// not fit is elided, and the whole text shows as a tooltip.
Text {
    id: label

    anchors.left: parent.left
    anchors.leftMargin: Style.rowMargin
    anchors.top: parent.top
    width: parent.width * Style.labelShare - Style.rowMargin
    height: Style.rowHeight
    color: Style.rowText
    font.pixelSize: Style.rowPixelSize
    fontSizeMode: Text.Fit
    minimumPixelSize: Style.rowMinimumPixelSize
    wrapMode: Text.WordWrap
    elide: Text.ElideRight
    verticalAlignment: Text.AlignVCenter

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && label.truncated
    ToolTip.text: label.text
    ToolTip.delay: 400
}
