import QtQuick
import "MyStyle/Style"

Rectangle {
    anchors.verticalCenter: parent.verticalCenter
    width: 1
    height: parent.height * 0.6
    color: Style.footerSeparator
}
