import QtQuick
import ShowImage.module 1.0
import "MyStyle/Style"

// The second screen: the sonar picture alone, on the same state model as
// the main screen (c_cppInformationCenter of this view's context).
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
        packType: c_cppInformationCenter.packType
        isMirrorHor: c_cppInformationCenter.isMirrorHor
        isMirrorVec: c_cppInformationCenter.isMirrorVec
        maxDist: c_cppInformationCenter.maxDist
        horAngle: c_cppInformationCenter.horAngleReso
        arcCount: c_cppInformationCenter.arcCount
        chord: c_cppInformationCenter.chordCount
    }
}
