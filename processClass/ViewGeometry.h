#pragma once

#include <QMetaType>

// Where the head lies in a composed display picture, so that a viewer can
// turn a point of the picture into range and bearing. Lengths are in the
// picture's display units (device pixels divided by the pixel ratio).
struct ViewGeometry {
    double width = 0;          // display size of the whole picture
    double height = 0;
    double originX = 0;        // the fan's apex, or the centre of a full circle
    double originY = 0;
    double pixelsPerMetre = 0; // 0: the picture has no range scale (demodulation, DOA)
    double openingAngle = 0;   // degrees; 360 for a full circle
    bool mirrorHor = false;    // beam 0 drawn at the right instead of the left
    bool mirrorVec = false;    // the apex at the top instead of the bottom

    bool hasRange() const { return pixelsPerMetre > 0 && width > 0 && height > 0; }
};
Q_DECLARE_METATYPE(ViewGeometry)
