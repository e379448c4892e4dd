// Fan mask, scales, grid and frame texts of the composed pictures.
#include "FrameOverlays.h"

#include <QDateTime>
#include <QDebug>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTransform>

#include <cmath>

#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Draws overlays on frame pictures, all in device pixels: each canvas gets the device pixel ratio
// r and each painter is scaled by 1/r. fDrawSectorScale fits the fan image into the area with
// fitIntoArea, pastes it on a background canvas and hands the canvas to drawSectorMarks. fitFor
// picks the binding axis and placeFitted the offsets, and placementIn predicts the same pixel
// mapping from numbered probe images. fCutSectorFromMask keeps only the pixels inside fanPath,
// fDrawHorScale stretches a picture and ticks its columns, fDrawDoaGrid hands a layout to
// m_doaGrid, and fDrawFrameText writes four lines in the font that textStyle chooses once. The
// grid labels use the bounds stored by the latest setDoaBounds.
const QColor kScaleGrey(127, 127, 127);

// The pixel size is rounded and kept at least 1, so 0.4 gives 1; the spacing is absolute, in
// pixels.
QFont overlayFont(const QString& family, double pixelSize, double spacing)
{
    QFont font(family);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Texts are placed by the top-left corner of a box as wide as the text's
// advance and as high as the font.
class TextPlacer
{
public:
    // Metrics are taken from the painter's font and device at construction, so the font must be
    // set first; a later setFont is not seen by this placer.
    explicit TextPlacer(QPainter& painter) : m_painter(painter), m_metrics(painter.font(), painter.device()) {}

    QSizeF size(const QString& text) const { return {m_metrics.horizontalAdvance(text), m_metrics.height()}; }
    double height() const { return m_metrics.height(); }

    void at(double x, double y, const QString& text) const
    {
        const QSizeF s = size(text);
        // TextDontClip keeps glyphs that overhang the measured box from being cut off.
        m_painter.drawText(QRectF(QPointF(x, y), s), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
    // Centred horizontally on x with the top at y.
    void centredAt(double x, double y, const QString& text) const { at(x - size(text).width() / 2, y, text); }

private:
    QPainter& m_painter;
    QFontMetricsF m_metrics;
};

// The DOA display without its panels: background, and under each panel 101
// ticks with a label at every tenth, kHz under the frequency panel and
// degrees under the bearing panel.
QImage doaAxes(const DoaGridCanvas::Layout& l)
{
    // l.size is in device pixels; with the ratio set and the painter scaled by 1/r, coordinates
    // below are device pixels again.
    QImage canvas(l.size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor::fromRgba(l.background));
    const double r = l.ratio;
    const double half = l.panels.width() / 2.0;
    canvas.setDevicePixelRatio(r);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(1 / r, 1 / r);
    p.setPen(QPen(Qt::white, 1));
    p.setFont(overlayFont(QStringLiteral("Times New Roman"), 12 * r, r));

    const TextPlacer text(p);
    // Each panel is half of l.panels wide, so 100 steps span one panel: a width of 800 gives a
    // half of 400 and a tick every 4 pixels.
    const double tick = half / 100;
    auto axis = [&](auto label) {
        for (int i = 0; i <= 100; ++i) {
            // Tenths get 10 pixels, fifths 8, the rest 5.
            const double length = i % 10 == 0 ? 10 : (i % 5 == 0 ? 8 : 5);
            p.drawLine(QPointF(i * tick, 0), QPointF(i * tick, length));
            if (i % 10 == 0) {
                const QString t = label(i);
                // The label is centred on its tick, with its baseline 13 pixels more than a font
                // height below the axis.
                p.drawText(QPointF(i * tick - text.size(t).width() / 2, text.height() + 13), t);
            }
        }
    };
    // The origin moves to the left end of the first panel, just below the panels.
    p.translate(l.side, l.panels.height() + l.top);
    const double fmin = l.minFre, fmax = l.maxFre, bmin = l.minAngle, bmax = l.maxAngle;
    axis([&](int i) {
        // The frequency is interpolated between the bounds in Hz, shown in whole kHz: bounds 0 and
        // 100000 give 50000 at i = 50, so "50k".
        return QString::number(std::floor(((fmax - fmin) / 100 * i + fmin) / 1000), 'g', 6) + QStringLiteral("k");
    });
    // The second panel starts one panel width and the gap further right.
    p.translate(half + l.gap, 0);
    axis([&](int j) {
        return QString::number(std::floor((bmax - bmin) / 100 * j + bmin), 'g', 6) + QStringLiteral("°");
    });
    p.end();
    return canvas;
}

// A label value with `precision` decimals, trailing zeros and a trailing dot removed.
QString fixedWithoutZeros(double value, int precision)
{
    // The value is rounded to the given decimals before any trimming.
    QString text = QString::number(value, 'f', precision);
    // Without a dot (precision 0) nothing is trimmed, since stripping zeros would turn "100" into
    // "1".
    if (!text.contains(QLatin1Char('.'))) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("没有小数点不进行任何处理"));
        return text;
    }
    static const QRegularExpression trailingZeros(QStringLiteral("0*$"));
    // "12.50" becomes "12.5"; "3.0" becomes "3." and then "3" below.
    text.remove(trailingZeros);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The frame's time of day as the head's operators read it (UTC+8).
QString beijingTime(quint64 utcMilliseconds)
{
    // A fixed offset of 8 hours with no daylight saving; hh is the 24-hour clock.
    static const QTimeZone beijing(8 * 3600);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(utcMilliseconds), beijing)
        .toString(QStringLiteral("yy/MM/dd hh:mm:ss"));
}

} // namespace

bool FrameOverlays::fDrawSectorScale(QImage& image, const packageInfo& header, double W, double H, double r,
                                     const QColor& background) const
{
    // A null image is the only failure; an empty area still reports success and leaves the image
    // unchanged.
    if (image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("绘制网格刻度失败，图片为空"));
        return false;
    }
    double left = 0;
    double top = 0;
    const QImage scaled =
        fitIntoArea(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), W * r, H * r, left, top);
    // An area without pixels (the display not laid out yet) has nothing to draw on.
    if (scaled.isNull())
        return true;

    // The canvas adds the offsets on both sides, so the picture sits centred. With an area of 1000
    // x 500 and a margin of 0.05, a 400 x 300 source is scaled to 600 x 450 at left 200 and top
    // 25, on a 1000 x 500 canvas.
    QImage canvas(int(scaled.width() + 2 * left), int(scaled.height() + 2 * top), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(background);
    {
        QPainter placing(&canvas);
        placing.drawImage(QPoint(int(left), int(top)), scaled);
    }
    // The fan radius is the scaled height, since the fan's apex lies on the top or bottom edge of
    // the picture.
    drawSectorMarks(canvas, header, scaled.height(), top, r);
    image = canvas;
    return true;
}

FrameOverlays::Fit FrameOverlays::fitFor(double w, double h, double X, double Y) const
{
    const double m = m_settings.margin;
    // An area that is wider relative to the image than the image itself makes the height binding.
    // The margin is a fraction of the area taken off both ends: Y 500 with margin 0.05 gives 450.
    if (X / Y > w / h)
        return Fit{true, int(Y - 2 * m * Y)};
    return Fit{false, int(X - 2 * m * X)};
}

void FrameOverlays::placeFitted(const Fit& fit, double w, double h, double X, double Y, double& left,
                                double& top) const
{
    const double m = m_settings.margin;
    // Along the fitted axis the offset is the margin, across it the picture is centred.
    left = fit.byHeight ? (X - w) / 2 : m * X;
    top = fit.byHeight ? m * Y : (Y - h) / 2;
}

QImage FrameOverlays::fitIntoArea(const QImage& source, double X, double Y, double& left, double& top) const
{
    const Fit fit = fitFor(source.width(), source.height(), X, Y);
    // FastTransformation is nearest-pixel scaling, which placementIn relies on to number pixels.
    const QImage scaled = fit.byHeight ? source.scaledToHeight(fit.length, Qt::FastTransformation)
                                       : source.scaledToWidth(fit.length, Qt::FastTransformation);
    placeFitted(fit, scaled.width(), scaled.height(), X, Y, left, top);
    return scaled;
}

namespace {

// Opaque pixels numbering the positions along one axis of a w x h image:
// whatever path a scaling takes, it keeps them.
QImage numberedAlong(Qt::Orientation axis, int w, int h)
{
    // The coordinate goes in the low 24 bits with alpha 255, so premultiplication leaves the
    // colour bits, and with them the number, unchanged.
    QImage probe(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(probe.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xff000000u | QRgb(axis == Qt::Horizontal ? x : y);
    }
    return probe;
}

// The numbers along `axis` of a scaled probe, the same across it (else the
// scaling was not separable: nothing); each below `count`.
std::vector<int> readNumbers(const QImage& scaled, Qt::Orientation axis, int count)
{
    // For each scaled position it returns the source index. It returns empty if a number is out of
    // range or differs across the other axis.
    const int along = axis == Qt::Horizontal ? scaled.width() : scaled.height();
    const int across = axis == Qt::Horizontal ? scaled.height() : scaled.width();
    auto at = [&](int i, int j) {
        const int x = axis == Qt::Horizontal ? i : j;
        const int y = axis == Qt::Horizontal ? j : i;
        return int(reinterpret_cast<const QRgb*>(scaled.constScanLine(y))[x] & 0xffffffu);
    };
    // A negative extent gives an empty vector rather than a huge size.
    std::vector<int> numbers(std::size_t(std::max(along, 0)));
    for (int i = 0; i < along; ++i) {
        numbers[std::size_t(i)] = at(i, 0);
        if (numbers[std::size_t(i)] >= count)
            return {};
        for (int j = 1; j < across; ++j)
            if (at(i, j) != numbers[std::size_t(i)])
                return {};
    }
    return numbers;
}

} // namespace

FrameOverlays::Placement FrameOverlays::placementIn(const QSize& source, double X, double Y) const
{
    const int w = source.width();
    const int h = source.height();
    const Fit fit = fitFor(w, h, X, Y);
    // Above 2^24 pixels a coordinate no longer fits the 24 colour bits of a probe pixel.
    if (w <= 0 || h <= 0 || fit.length <= 0 || std::max(w, h) >= (1 << 24))
        return {};
    // Two thin probes instead of one of the source's size: along the fitted
    // axis the same call as the frame's, along the other the transformation
    // that call makes (scaledToWidth and scaledToHeight scale both axes by
    // length / size). Thick enough to keep at least one scaled pixel across.
    const qreal factor = qreal(fit.length) / (fit.byHeight ? h : w);
    // A factor of 0.25 gives a thickness of 4, which scales to one pixel.
    const int thin = std::max(1, int(std::ceil(1.0 / factor)));
    const QTransform scaling = QTransform::fromScale(factor, factor);
    QImage columns;
    QImage rows;
    if (fit.byHeight) {
        // scaledToHeight on this w x thin probe would scale by length / thin, not length / h, so
        // the frame's factor is applied as an explicit transform.
        columns = numberedAlong(Qt::Horizontal, w, thin).transformed(scaling, Qt::FastTransformation);
        rows = numberedAlong(Qt::Vertical, thin, h).scaledToHeight(fit.length, Qt::FastTransformation);
    } else {
        columns = numberedAlong(Qt::Horizontal, w, thin).scaledToWidth(fit.length, Qt::FastTransformation);
        rows = numberedAlong(Qt::Vertical, thin, h).transformed(scaling, Qt::FastTransformation);
    }
    Placement placement;
    placement.columns = readNumbers(columns, Qt::Horizontal, w);
    placement.rows = readNumbers(rows, Qt::Vertical, h);
    if (placement.columns.empty() || placement.rows.empty())
        return {};
    // The offsets come from the probe sizes, as fitIntoArea passes the scaled image's sizes.
    placeFitted(fit, double(placement.columns.size()), double(placement.rows.size()), X, Y, placement.left,
                placement.top);
    return placement;
}

void FrameOverlays::setDoaBounds(float minFre, float maxFre, float minAngle, float maxAngle)
{
    // Read only when fDrawDoaGrid builds its layout.
    m_doaMinFre = minFre;
    m_doaMaxFre = maxFre;
    m_doaMinAngle = minAngle;
    m_doaMaxAngle = maxAngle;
}

void FrameOverlays::drawSectorMarks(QImage& canvas, const packageInfo& header, int K, double top, double r) const
{
    const double A = VoDovuzidEVE::openingAngle(header);
    // The negated test also rejects NaN.
    if (!(A > 0.0)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开角无效，不绘制刻度：") + QString::number(A));
        return;
    }
    // The radius and the opening are split into quarters: maxDist 40 labels 10, 20 and 30 m, and
    // an opening of 120 gives bearing lines every 30 degrees.
    const double P = double(header.maxDist) / 4.0;
    const double q = A / 4.0;
    canvas.setDevicePixelRatio(r);

    QPainter p(&canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(1 / r, 1 / r);
    p.setFont(overlayFont(QStringLiteral("Times New Roman"), 18 * r, r));
    p.setBrush(Qt::NoBrush);
    const TextPlacer text(p);
    const QPen grey(kScaleGrey);
    const QPen white(Qt::white);
    // The sonar scale adds the inner arcs, bearing lines and their labels; without it only the
    // outline and the edge labels are drawn.
    const bool inner = m_settings.showSonarScale;
    const double cw = canvas.width();
    auto fmt = [](double value, int decimals) { return fixedWithoutZeros(value, decimals); };
    const QString rangeText = fmt(header.maxDist, 1) + QStringLiteral("m");
    const QString angleText = fmt(A, 1) + QStringLiteral("°");
    const QString apexText = QStringLiteral("0.0m");

    if (A == 360.0) {
        // A full circle must fit the picture height, so its radius is half of K.
        const double rho = K / 2.0;
        p.translate(cw / 2, top + rho);
        p.setPen(grey);
        if (inner) {
            p.drawLine(QPointF(-rho, 0), QPointF(rho, 0));
            p.drawLine(QPointF(0, -rho), QPointF(0, rho));
        }
        // With the inner scale, rings at every quarter; otherwise only the outer ring (k = 4).
        for (int k = inner ? 1 : 4; k <= 4; ++k)
            p.drawEllipse(QPointF(0, 0), k * rho / 4, k * rho / 4);
        p.setPen(white);
        if (inner)
            text.centredAt(0, 3, apexText);
        for (int k = inner ? 1 : 4; k <= 4; ++k) {
            const QString label = fmt(k * P, 1) + QStringLiteral("m");
            // Each label appears on both sides of the centre, 3 pixels below the horizontal axis.
            text.centredAt(-k * rho / 4, 3, label);
            text.centredAt(k * rho / 4, 3, label);
        }
    } else if (A <= 180.0 && m_settings.mirrorVec) {
        // Sonar at the top, the fan opening downward.
        const double rightEdge = (180.0 - A) / 2;
        p.translate(cw / 2, top);
        p.setPen(grey);
        p.drawPie(QRect(-K, -K, 2 * K, 2 * K), int((rightEdge + 180.0) * 16), int(A * 16));
        if (inner) {
            for (int i = 1; i <= 3; ++i) {
                const double rho = i * K / 4.0;
                p.drawArc(QRectF(-rho, -rho, 2 * rho, 2 * rho), int((rightEdge + 180.0) * 16), int(A * 16));
            }
            p.save();
            p.rotate(rightEdge);
            for (int j = 1; j <= 3; ++j) {
                // Each step turns toward the left edge, giving the three interior quarter
                // bearings.
                p.rotate(q);
                p.drawLine(QPointF(0, 0), QPointF(K, 0));
            }
            p.restore();
        }
        p.setPen(white);
        const QSizeF apex = text.size(apexText);
        text.at(-apex.width() / 2, -apex.height() - 3, apexText);
        p.save();
        p.rotate(rightEdge);
        const QSizeF range = text.size(rangeText);
        text.at(K - range.width() / 2, -range.height(), rangeText);
        text.at(K + 3, 3, angleText);
        // After A more degrees the painter lies along the left edge; moving to its end and turning
        // half round keeps the labels facing inward.
        p.rotate(A);
        p.translate(K, 0);
        p.rotate(180);
        text.at(-range.width() / 2, -range.height() - 3, rangeText);
        text.at(-text.size(angleText).width() - 3, 3, angleText);
        p.restore();
        if (inner) {
            for (int i = 1; i <= 3; ++i) {
                const QString label = fmt(i * P, 1) + QStringLiteral("m");
                const QSizeF s = text.size(label);
                p.save();
                p.rotate(rightEdge);
                text.at(i * K / 4.0 - s.width() / 2, -s.height(), label);
                p.rotate(A);
                p.translate(i * K / 4.0, 0);
                p.rotate(180);
                text.at(-s.width() / 2, -s.height() - 3, label);
                p.restore();
            }
        }
    } else if (A <= 180.0) {
        // Sonar at the bottom, the fan opening upward.
        const double start = (180.0 - A) / 2;
        // For A = 120 the pie spans 30 to 150 degrees counter-clockwise. A clockwise turn of 210
        // points along its left edge at 150, and 210 + A along the right edge at 30.
        const double leftEdge = start + 180.0;
        p.translate(cw / 2, top + K);
        p.setPen(grey);
        p.drawPie(QRect(-K, -K, 2 * K, 2 * K), int(start * 16), int(A * 16));
        if (inner) {
            for (int i = 1; i <= 3; ++i) {
                const double rho = i * K / 4.0;
                p.drawArc(QRectF(-rho, -rho, 2 * rho, 2 * rho), int(start * 16), int(A * 16));
            }
            p.save();
            p.rotate(leftEdge);
            for (int j = 1; j <= 3; ++j) {
                p.rotate(q);
                p.drawLine(QPointF(0, 0), QPointF(K, 0));
            }
            p.restore();
        }
        p.setPen(white);
        text.centredAt(0, 3, apexText);
        const QSizeF range = text.size(rangeText);
        const QSizeF angle = text.size(angleText);
        p.save();
        p.rotate(leftEdge);
        p.translate(K, 0);
        // A quarter turn at the edge's end sets the labels beside the edge rather than along it.
        p.rotate(90);
        text.at(-range.width() - 3, -range.height() / 2, rangeText);
        text.at(3, -angle.height() - 3, angleText);
        p.restore();
        p.save();
        p.rotate(leftEdge + A);
        p.translate(K, 0);
        p.rotate(90);
        text.at(3, -range.height() / 2, rangeText);
        text.at(-angle.width() - 3, -angle.height() - 3, angleText);
        p.restore();
        if (inner) {
            // Ranges up to 1 m keep two decimals, so a quarter of 1 m still shows as 0.25.
            const int decimals = header.maxDist <= 1.f ? 2 : 1;
            for (int i = 1; i <= 3; ++i) {
                const QString label = fmt(i * P, decimals) + QStringLiteral("m");
                const QSizeF s = text.size(label);
                p.save();
                p.rotate(leftEdge);
                p.translate(i * K / 4.0, 0);
                p.rotate(90);
                text.at(-s.width() - 3, -s.height() / 2, label);
                p.restore();
                p.save();
                p.rotate(leftEdge + A);
                p.translate(i * K / 4.0, 0);
                p.rotate(90);
                text.at(3, -s.height() / 2, label);
                p.restore();
            }
        }
    } else {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("未处理大于180 度且不等于360 度的情况 Processing::fDrawSectorScale"));
    }
}

bool FrameOverlays::fDrawHorScale(QImage& image, const packageInfo& header, double W, double H, double r) const
{
    if (image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("在图像中间绘制刻度失败，图片为空 Processing::fDrawHorScale"));
        return false;
    }
    const double X = W * r;
    const double Y = H * r;
    QImage canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(int(X), int(Y), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (canvas.isNull())
        return true;
    const int columns = header.numPerRow;
    // More than 32 columns are labelled about 32 times: 256 columns give every 8th.
    const int step = columns <= 32 ? 1 : int(std::floor(columns * 0.03125));

    canvas.setDevicePixelRatio(r);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(1 / r, 1 / r);
    p.setPen(Qt::white);
    p.setFont(overlayFont(QStringLiteral("Times New Roman"), 18 * r, r));
    const TextPlacer text(p);
    const double fontHeight = text.height();
    // The origin moves so the ticks and labels sit around the vertical middle.
    p.translate(0, Y / 2 - fontHeight / 2);
    for (int l = 0; l < columns; l += step) {
        // The tick sits at the middle of column l: 1024 pixels over 256 columns gives 4 * l + 2,
        // flipped when mirrored.
        double x = X / columns * l + X / columns * 0.5;
        if (m_settings.mirrorHor)
            x = X - x;
        p.drawLine(QPointF(x, 0), QPointF(x, 6));
        const QString label = QString::number(l);
        p.drawText(QPointF(x - text.size(label).width() / 2, int(fontHeight + 3)), label);
    }
    p.end();
    image = canvas;
    return true;
}

bool FrameOverlays::fDrawDoaGrid(QImage& image, const packageInfo& header, double W, double H, double r,
                                 const QColor& background)
{
    Q_UNUSED(header);
    if (image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("图片为空，不绘制doa 的网格"));
        return false;
    }
    const double X = W * r;
    const double Y = H * r;
    DoaGridCanvas::Layout layout;
    layout.size = QSize(int(X), int(Y));
    // An empty area reports success and leaves the image unchanged.
    if (layout.size.isEmpty())
        return true;
    layout.ratio = r;
    layout.gap = 24 * r;
    layout.side = 16 * r;
    // The top margin is 1.7 times the settings margin of the height, leaving room for the axes
    // under the panels.
    layout.top = m_settings.margin * 1.7 * Y;
    // Both panels and the gap between them; each panel is half of this width.
    layout.panels = QSize(int(X - 2 * layout.side - layout.gap), int(Y - 2 * layout.top));
    layout.minFre = m_doaMinFre;
    layout.maxFre = m_doaMaxFre;
    layout.minAngle = m_doaMinAngle;
    layout.maxAngle = m_doaMaxAngle;
    layout.background = background.rgba();
    // The builder captures the local layout by reference, so it is valid only within this call.
    image = m_doaGrid.compose(layout, [&layout] { return doaAxes(layout); }, image, m_settings.mirrorHor, !m_settings.mirrorVec);
    return true;
}

const FrameOverlays::TextStyle& FrameOverlays::textStyle() const
{
    // The style is cached in a mutable member so this const method can fill it on first use.
    if (!m_textStyle) {
        // The font database does not change while the station runs: the
        // family is looked up once, not per frame.
        QString family = QStringLiteral("Liberation Serif");
        for (const QString& candidate : {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}) {
            // Only an exact match is taken; if neither family matches, Liberation Serif is kept.
            if (QFontInfo(QFont(candidate)).exactMatch()) {
                family = candidate;
                break;
            }
        }
        TextStyle style;
        style.font = overlayFont(family, 18, 1);
        const QFontMetricsF metrics(style.font);
        // Four pixels of leading are added between lines.
        style.lineStep = metrics.height() + 4;
        style.ascent = metrics.ascent();
        style.descent = metrics.descent();
        m_textStyle = style;
    }
    return *m_textStyle;
}

int FrameOverlays::frameTextRows() const
{
    // Below the last baseline a whole line step more, far beyond any
    // descent, also of the fallback fonts that draw the Chinese labels.
    const TextStyle& t = textStyle();
    // The last baseline is 3 + 3 line steps + ascent, as drawFrameTextOnTop draws it. An ascent of
    // 16 and a step of 25 give 119 rows.
    return int(std::ceil(3 + 3 * t.lineStep + t.ascent + t.lineStep));
}

bool FrameOverlays::fDrawFrameText(QImage& image, const packageInfo& header) const
{
    if (image.isNull())
        return false;
    // Three 32-bit formats are drawn on as they are; any other is converted first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    drawFrameTextOnTop(image, image.height(), header);
    return true;
}

void FrameOverlays::drawFrameTextOnTop(QImage& top, int frameHeight, const packageInfo& header) const
{
    const TextStyle& t = textStyle();
    // Time, device name (decoded with the local 8-bit codec), frame number and work mode, from top
    // to bottom.
    const QString lines[] = {
        beijingTime(header.utcTime),
        QString::fromLocal8Bit(header.deviceNameText().c_str()),
        QStringLiteral("帧号：") + QString::number(header.frameSerialNum),
        QStringLiteral("模式：") + QString::number(header.workMode),
    };

    const double required = 3 + 3 * t.lineStep + t.descent;
    // Only a warning is logged; the text is drawn anyway.
    if (required > frameHeight)
        ORV_LOG_REPEATED(lcImage, QtWarningMsg,
                         QStringLiteral("Text exceeds image bounds! Required height: %1 Actual height: %2")
                             .arg(required)
                             .arg(frameHeight));

    QPainter p(&top);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.setPen(Qt::white);
    p.setFont(t.font);
    for (int i = 0; i < 4; ++i)
        p.drawText(QPointF(3, 3 + i * t.lineStep + t.ascent), lines[i]);
}

bool FrameOverlays::fCutSectorFromMask(QImage& image, float openingAngle, const QColor& colour) const
{
    if (image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("需要创建扇形遮罩的图片为空,不进行任何操作 Processing::fCutSectorFromMask"));
        return false;
    }
    const double a = openingAngle;
    if (!(a > 0.0)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开角无效，不进行遮罩：") + QString::number(a));
        return false;
    }
    // Openings between 180 and 360 leave the image untouched and report failure.
    if (a != 360.0 && a > 180.0) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("未处理开角大于180 且不等于360 的情况 Processing::fCutSectorFromMask"));
        return false;
    }
    const QPainterPath fan = fanPath(image.width(), image.height(), a, m_settings.mirrorVec);
    QImage masked(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Everything outside the fan takes this colour.
    masked.fill(colour);
    QPainter painter(&masked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The picture becomes a brush with its origin at the canvas origin, so drawing the path copies
    // its pixels in place, with antialiased edges.
    painter.setBrush(QBrush(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    painter.drawPath(fan);
    painter.end();
    image = masked;
    return true;
}

QPainterPath FrameOverlays::fanPath(double w, double h, double openingAngle, bool mirrorVec)
{
    QPainterPath fan;
    if (openingAngle == 360.0) {
        // A full circle of radius h / 2 is centred in the picture.
        fan.addEllipse(QPointF(w / 2, h / 2), h / 2, h / 2);
    } else {
        // The apex is at the top middle when mirrored, else at the bottom middle, and the radius
        // is the full height.
        const QPointF apex(w / 2, mirrorVec ? 0.0 : h);
        // For an opening of 90 the arc runs from 45 to 135 degrees above the apex, or from 225 to
        // 315 below it when mirrored.
        const double start = (mirrorVec ? 180.0 : 0.0) + (180.0 - openingAngle) / 2;
        fan.moveTo(apex);
        fan.arcTo(QRectF(apex.x() - h, apex.y() - h, 2 * h, 2 * h), start, openingAngle);
        fan.closeSubpath();
    }
    return fan;
}
