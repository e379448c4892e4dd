#pragma once

#include <QObject>

#include "DisplaySettings.h"

class InformationCenter;
class Mp4Conversion;
class Processing;

// The frame worker and the video conversion on one side, the state model on
// the other: builds the display settings from the model on every change that
// concerns them and posts them (with the redraw the change needs), and takes
// what the worker reports (view geometry, readouts, conversion progress and
// tips) into the model. MainWindow makes one; tests that drive the worker
// through the model make their own.
class FrameWorkerLink : public QObject
{
    Q_OBJECT

public:
    // `mp4` may be null (no video conversion).
    FrameWorkerLink(InformationCenter* info, Processing* worker, Mp4Conversion* mp4, QObject* parent = nullptr);

    // The settings as the model and the link's own values give them now.
    DisplaySettings settings() const;

private:
    void connectSettings();
    void connectReports();
    void connectConversion();
    void post(int redraw);
    void setBrightnessOffset(int offset);

    InformationCenter* m_info;
    Processing* m_worker;
    Mp4Conversion* m_mp4;
    // Values the model only signals.
    int m_mixCount = 2;
    double m_brightness = 1.0;
    double m_gammaOffset = 0.0;
    float m_doaFreFactor = 0.001f;
    float m_doaAngleFactor = 0.001f;
};
