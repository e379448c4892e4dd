// The per-frame display copy of fan images from a canvas cached per geometry.
// The fan mask, the fitting and the scale are rendered by the same code as the
// drawing path, once; a frame then costs one look-up per shown pixel.
#include "Processing.h"

#include <QPainter>
#include <QPainterPath>

using VoDovuzidEVE::packageInfo;

namespace {

const QColor kBackground(0x00, 0x1d, 0x41);

} // namespace

bool Processing::composeSectorDisplay(QImage& out, const QImage& image, const packageInfo& header, double W,
                                      double H, double r, SectorCanvas& canvas)
{
    // Empty images and unhandled angles keep the drawing path with its log lines.
    const double angle = VoDovuzidEVE::openingAngle(header);
    if (image.isNull() || !(angle > 0.0) || (angle != 360.0 && angle > 180.0))
        return false;

    SectorCanvas::Geometry g;
    g.source = image.size();
    g.angle = float(angle);
    g.maxDist = header.maxDist;
    g.mirrorHor = m_mirrorHor;
    g.mirrorVec = m_mirrorVec;
    g.innerScale = m_settings.showSonarScale;
    g.width = W;
    g.height = H;
    g.pixelRatio = r;
    g.margin = m_settings.margin;
    g.background = kBackground.rgba();
    if (!canvas.matches(g))
        buildSectorCanvas(canvas, g, header);
    if (!canvas.usable())
        return false;
    out = canvas.compose(image, image.format() == QImage::Format_Indexed8 ? selectedPalette() : QList<QRgb>());
    return true;
}

void Processing::buildSectorCanvas(SectorCanvas& canvas, const SectorCanvas::Geometry& g, const packageInfo& header)
{
    const int w = g.source.width();
    const int h = g.source.height();
    if (qint64(w) * h >= SectorCanvas::kMaxProbePixels) {
        canvas.markUnusable(g);
        return;
    }

    // Every pixel numbered, scaled as a frame is scaled: which source pixel
    // lands on which canvas pixel.
    QImage probe(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(probe.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = SectorCanvas::probeValue(x, y, w);
    }
    double left = 0;
    double top = 0;
    const QImage scaled = fitIntoArea(probe, g.width * g.pixelRatio, g.height * g.pixelRatio, left, top);
    if (scaled.isNull()) {
        canvas.markUnusable(g);
        return;
    }

    // The fan's coverage as the mask paints it.
    QImage coverage(w, h, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(fanPath(w, h, g.angle, g.mirrorVec));
    }

    const QSize size(int(scaled.width() + 2 * left), int(scaled.height() + 2 * top));
    QImage base(size, QImage::Format_ARGB32_Premultiplied);
    base.fill(QColor::fromRgba(g.background));
    drawSectorMarks(base, header, scaled.height(), top, g.pixelRatio);
    QImage marks(size, QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::transparent);
    drawSectorMarks(marks, header, scaled.height(), top, g.pixelRatio);

    canvas.build(g, coverage, scaled, QPoint(int(left), int(top)), base, marks);
}
