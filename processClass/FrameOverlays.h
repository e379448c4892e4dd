#pragma once

#include <QColor>
#include <QImage>

#include "DisplaySettings.h"
#include "DoaGridCanvas.h"
#include "packageInfo.h"

class QPainterPath;

// What is drawn on and around a frame picture: the fan cut out of the
// background, the sector scale with its labels, the channel scale of
// demodulation pictures, the direction-of-arrival grid and the frame texts
// of videos. Mirror flags, margin and the inner scale come from the settings.
// W x H is the drawing area in display units, r the device pixels per
// display unit.
class FrameOverlays
{
public:
    void setSettings(const DisplaySettings& settings) { m_settings = settings; }
    // Bounds of the latest direction-of-arrival frame, for the grid labels.
    void setDoaBounds(float minFre, float maxFre, float minAngle, float maxAngle);

    bool fCutSectorFromMask(QImage& image, float openingAngle, const QColor& colour) const;
    bool fDrawSectorScale(QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r,
                          const QColor& background) const;
    bool fDrawHorScale(QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r) const;
    bool fDrawDoaGrid(QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r,
                      const QColor& background);
    bool fDrawFrameText(QImage& image, const VoDovuzidEVE::packageInfo& header) const;

    // The fan with its apex where the display shows it, for an image of w x h
    // in display orientation.
    static QPainterPath fanPath(double w, double h, double openingAngle, bool mirrorVec);
    // Scales a fan image into the area X x Y (device pixels) with the margin;
    // left and top receive its offsets on the canvas.
    QImage fitIntoArea(const QImage& source, double X, double Y, double& left, double& top) const;
    // Outline, arcs, bearing lines and labels of the sector scale on a canvas
    // of the fitted image; K is the fan radius in device pixels.
    void drawSectorMarks(QImage& canvas, const VoDovuzidEVE::packageInfo& header, int K, double top,
                         double r) const;

private:
    DisplaySettings m_settings;
    float m_doaMinFre = 0;
    float m_doaMaxFre = 0;
    float m_doaMinAngle = 0;
    float m_doaMaxAngle = 0;
    DoaGridCanvas m_doaGrid;
};
