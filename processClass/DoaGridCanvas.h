#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include <array>
#include <functional>

// The direction-of-arrival display: two spectrum panels over a canvas with
// tick marks and labels. The canvas depends only on the drawing area and the
// axis ranges, so it is drawn once per such layout (two are kept: the display
// and the second screen); a frame then costs a copy of it and one look-up per
// panel pixel, the panels scaled from the frame image by nearest pixel.
class DoaGridCanvas
{
public:
    struct Layout {
        QSize size;              // canvas, device pixels
        double ratio = 1;        // device pixels per display unit
        double side = 0;         // left edge of the first panel
        double top = 0;          // top edge of both panels
        QSize panels;            // both panels as one scaled image, gap excluded
        double gap = 0;          // between the panels
        float minFre = 0, maxFre = 0, minAngle = 0, maxAngle = 0;
        QRgb background = 0;

        bool operator==(const Layout& o) const
        {
            return size == o.size && ratio == o.ratio && side == o.side && top == o.top && panels == o.panels &&
                   gap == o.gap && minFre == o.minFre && maxFre == o.maxFre && minAngle == o.minAngle &&
                   maxAngle == o.maxAngle && background == o.background;
        }
    };

    // The frame image, left half and right half in their panels, over the
    // canvas of the layout (drawn by `drawCanvas`, 32-bit premultiplied,
    // when not kept). The image is mirrored left-right and top-bottom as the
    // flags say; an 8-bit indexed image is coloured with its own palette.
    QImage compose(const Layout& layout, const std::function<QImage()>& drawCanvas, const QImage& image,
                   bool mirrorHor, bool mirrorVer);

private:
    struct Entry {
        Layout layout;
        QImage canvas;
        bool valid = false;
    };
    std::array<Entry, 2> m_entries;
    std::size_t m_next = 0;
};
