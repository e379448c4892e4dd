#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include <optional>
#include <vector>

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
    // Rows from the top of a picture that the frame texts may touch.
    int frameTextRows() const;
    // The frame texts on the top rows of a picture `frameHeight` rows high
    // (premultiplied 32-bit, at least frameTextRows() high unless the picture
    // is lower): the same pixels as fDrawFrameText on the whole picture.
    void drawFrameTextOnTop(QImage& top, int frameHeight, const VoDovuzidEVE::packageInfo& header) const;

    // The fan with its apex where the display shows it, for an image of w x h
    // in display orientation.
    static QPainterPath fanPath(double w, double h, double openingAngle, bool mirrorVec);
    // Scales a fan image into the area X x Y (device pixels) with the margin;
    // left and top receive its offsets on the canvas.
    QImage fitIntoArea(const QImage& source, double X, double Y, double& left, double& top) const;
    // Where fitIntoArea puts the pixels of a source of this size: the source
    // column of each scaled column, the source row of each scaled row (the
    // nearest-pixel scaling is separable) and the offsets. Empty columns and
    // rows when the area has no pixels or the source is too large to number.
    struct Placement {
        std::vector<int> columns;
        std::vector<int> rows;
        double left = 0;
        double top = 0;
    };
    Placement placementIn(const QSize& source, double X, double Y) const;
    // Outline, arcs, bearing lines and labels of the sector scale on a canvas
    // of the fitted image; K is the fan radius in device pixels.
    void drawSectorMarks(QImage& canvas, const VoDovuzidEVE::packageInfo& header, int K, double top,
                         double r) const;

private:
    // fitIntoArea scales the source to `length` pixels along one axis and
    // keeps its proportions.
    struct Fit {
        bool byHeight = false;
        int length = 0;
    };
    Fit fitFor(double w, double h, double X, double Y) const;
    // The offsets in the area X x Y of an image fitted so and scaled to
    // w x h: the margin along the fitted axis, centred across it.
    void placeFitted(const Fit& fit, double w, double h, double X, double Y, double& left, double& top) const;

    // The frame texts' font and line spacing, chosen on first use.
    struct TextStyle {
        QFont font;
        double lineStep = 0;
        double ascent = 0;
        double descent = 0;
    };
    const TextStyle& textStyle() const;

    DisplaySettings m_settings;
    mutable std::optional<TextStyle> m_textStyle;
    float m_doaMinFre = 0;
    float m_doaMaxFre = 0;
    float m_doaMinAngle = 0;
    float m_doaMaxAngle = 0;
    DoaGridCanvas m_doaGrid;
};
