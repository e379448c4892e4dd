import QtQuick

Rectangle {
    anchors.verticalCenter: parent.verticalCenter
    width: 1
    height: parent.height * 0.6
    color: "#a0b4cc"
}
