import QtQuick
import ShowImage.module 1.0
import "MyStyle/Style"

// The second screen: the sonar picture alone, as the pipeline forms it for
// this screen.
Item {
    width: 800
    height: 600

    Rectangle {
        anchors.fill: parent
        color: Style.background
    }

    ShowImage {
        objectName: "c_cppShowImage"
        anchors.fill: parent
    }
}
