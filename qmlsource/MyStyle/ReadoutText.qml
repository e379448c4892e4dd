import QtQuick

Text {
    color: "#ffff00"
    font.pixelSize: 18
}
