import QtQuick
import "CppClass"

// The sonar picture, bound to the state model: what the shown frame is and
// how it is turned. The geometry the pipeline reports (sonar position, pixels
// per metre) goes back to the model for the overlays.
CppShowImage {
    id: picture

    property var center

    packType: center.packType
    isMirrorHor: center.isMirrorHor
    isMirrorVec: center.isMirrorVec
    maxDist: center.maxDist
    horAngle: center.horAngleReso
    arcCount: center.arcCount
    chord: center.chordCount

    onSonarOriginXChanged: center.sonarInScreenOriginX = sonarOriginX
    onSonarOriginYChanged: center.sonarInScreenOriginY = sonarOriginY
    onScreenActualRatioChanged: center.screenActualRatio = screenActualRatio
}
