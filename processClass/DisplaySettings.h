#pragma once

#include <QMetaType>

#include "StationConstants.h"

// Everything the frame worker reads of the interface's settings, as one
// value: the interface builds it from the state model on every change and
// posts it to the worker, which never reads the model itself.
struct DisplaySettings {
    // Forming
    int colorTable = 1;          // palette number (ColorTable::colorName)
    int mixCount = 2;            // frames averaged; 1 shows each frame as formed
    bool readingFile = false;    // playback: brightness and gamma apply
    double brightness = 1.0;     // playback brightness factor
    double gammaOffset = 0.0;    // playback gamma offset
    bool demodulation = false;   // demodulation frames as a fan view
    bool sumDemodulation = true; // report the strongest demodulation channel
    bool avoidCollision = false; // read the target block after compressed pictures
    float doaFreFactor = 0.001f; // direction-of-arrival strength scale factors
    float doaAngleFactor = 0.001f;

    // Composing
    bool mirrorHor = false;
    bool mirrorVec = false;
    bool showSonarScale = true;
    double margin = StationConstants::kDisplayMargin;
    double showWidth = 0;        // display area, display units
    double showHeight = 0;
    double showPixelRatio = 1.0;
    bool screenProjection = false;
    double projectionWidth = 0;
    double projectionHeight = 0;
    double projectionPixelRatio = 1.0;
};
Q_DECLARE_METATYPE(DisplaySettings)
