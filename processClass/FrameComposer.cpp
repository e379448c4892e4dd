// Composition of the output pictures: fitting, fan mask, cached fan canvas,
// the output's area and the head's place in the display picture.
#include "FrameComposer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ColorTable.h"
#include "LargePages.h"
#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;

namespace {

QColor background()
{
    return QColor::fromRgba(StationConstants::kBackground);
}

// Memory for a canvas and its pictures: those of the start-up placeholder
// (no packets) stay while the station idles and take no more than their
// size; a stream's take whole 2 MiB pages, a fault each instead of one per
// 4 KiB of their last partial page (some 250 for a 1024 x 768 picture), paid
// by the first frame.
LargePages::Use memoryFor(const packageInfo& header)
{
    return header.packNumPerFrame == 0 ? LargePages::Use::Kept : LargePages::Use::Scratch;
}

// The area a canvas of this geometry is fitted into, in device pixels. No
// canvas of it is larger: fitted by width or by height they differ by a
// pixel in width or height.
QSize areaOf(const SectorCanvas::Geometry& g)
{
    return QSize(int(g.width * g.pixelRatio), int(g.height * g.pixelRatio));
}

qsizetype argbBytes(const QSize& size)
{
    return qsizetype(size.width()) * 4 * size.height();
}

// A 32-bit picture of `size` over the memory of `store`, which it keeps
// alive; `store` is made anew, with room for `room` at least, when too small.
QImage imageIn(QImage& store, const QSize& size, const QSize& room, LargePages::Use use)
{
    QImage picture = LargePages::view(store, size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        const QSize made = room.expandedTo(size);
        store = LargePages::image(made.width(), made.height(), QImage::Format_ARGB32_Premultiplied, use);
        picture = LargePages::view(store, size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    }
    return picture;
}

bool isDeviceFan(int packType)
{
    return packType == VoDovuzidEVE::PacketType::BeamData || packType == VoDovuzidEVE::PacketType::SectorRaw ||
           packType == VoDovuzidEVE::PacketType::SectorPng || packType == VoDovuzidEVE::PacketType::SectorJpeg;
}

// The fan view of demodulation data is the one type-1 image in colour; it is
// rendered apex down, so turned over it is shown like the other fans.
bool isDemodulationFan(const packageInfo& header, const QImage& image)
{
    return header.packType == VoDovuzidEVE::PacketType::Demodulation && image.format() != QImage::Format_Indexed8;
}

// Named in the log line for frames of a type no output draws.
const char* callerName(FrameComposer::Output output)
{
    switch (output) {
    case FrameComposer::Output::Display: return "Processing::fUpdate";
    case FrameComposer::Output::Projection: return "Processing::fUpdateScreenProjectionPixmap";
    case FrameComposer::Output::Video: return "Processing::fUpdateMp4";
    case FrameComposer::Output::Screenshot: break;
    }
    return "Processing::slotsScreenShotGrid";
}

} // namespace

FrameComposer::FrameComposer(Output output) : m_output(output) {}

void FrameComposer::setSettings(const DisplaySettings& settings)
{
    m_settings = settings;
    m_overlays.setSettings(settings);
}

QList<QRgb> FrameComposer::palette() const
{
    return ColorTable::instance().palette(ColorTable::colorName(m_settings.colorTable));
}

QImage FrameComposer::compose(const QImage& image, const packageInfo& header)
{
    const DisplaySettings& s = m_settings;
    switch (m_output) {
    case Output::Display:
        return composeInArea(image, header, s.showWidth, s.showHeight, s.showPixelRatio);
    case Output::Projection:
        return composeInArea(image, header, s.projectionWidth, s.projectionHeight, s.projectionPixelRatio);
    case Output::Video: {
        QImage frame = composeInArea(image, header, kVideoWidth, videoHeight(header), 1.0);
        m_overlays.fDrawFrameText(frame, header);
        return frame;
    }
    case Output::Screenshot:
        break;
    }
    return gridShot(image, header);
}

double FrameComposer::videoHeight(const packageInfo& header) const
{
    // Beam frames keep the display's height; the other types fill 1024 x 768.
    return header.packType == VoDovuzidEVE::PacketType::BeamData && m_settings.showHeight > 0 ? m_settings.showHeight
                                                                                                : kVideoHeight;
}

QSize FrameComposer::videoFrameSize(const QImage& image, const packageInfo& header)
{
    if (m_output != Output::Video || !isDeviceFan(header.packType) ||
        !sectorCanvasFor(image, header, kVideoWidth, videoHeight(header), 1.0))
        return QSize();
    return m_canvas.size();
}

void FrameComposer::composeVideo(const QImage& image, const packageInfo& header, const BgrFrame& out)
{
    const QSize size = m_canvas.size();
    const int rows = std::min(m_overlays.frameTextRows(), size.height());
    if (m_textRows.size() != QSize(size.width(), rows))
        m_textRows = QImage(size.width(), rows, QImage::Format_ARGB32_Premultiplied);
    m_canvas.composeSplit(m_textRows, out, image,
                          image.format() == QImage::Format_Indexed8 ? palette() : QList<QRgb>());
    m_overlays.drawFrameTextOnTop(m_textRows, size.height(), header);
    SectorCanvas::toBgr(m_textRows, out);
}

QImage FrameComposer::onlySonar(const QImage& image, const packageInfo& header) const
{
    // Demodulation images are saved as formed; the others as displayed.
    return header.packType == VoDovuzidEVE::PacketType::Demodulation
               ? image
               : image.mirrored(m_settings.mirrorHor, !m_settings.mirrorVec);
}

QImage FrameComposer::gridShot(const QImage& image, const packageInfo& header) const
{
    // The demodulation fan view (a colour image) is a fan like the others,
    // rendered apex down: turned over, it gets the same mask and scale; the
    // mask and the scale are drawn for the picture's own size.
    const bool demodFan = isDemodulationFan(header, image);
    const bool mh = m_settings.mirrorHor;
    const bool mv = m_settings.mirrorVec;
    QImage shot = image.mirrored(mh, !mv);
    if (header.packType == VoDovuzidEVE::PacketType::Demodulation && !demodFan) {
        shot = shot.mirrored(mh, !mv);
        m_overlays.fDrawHorScale(shot, header, shot.width(), shot.height(), 1.0);
    } else {
        if (demodFan)
            shot = shot.mirrored(false, true);
        m_overlays.fCutSectorFromMask(shot, float(VoDovuzidEVE::openingAngle(header)), background());
        m_overlays.fDrawSectorScale(shot, header, shot.width(), shot.height(), 1.0, background());
    }
    return shot;
}

QImage FrameComposer::composeInArea(const QImage& image, const packageInfo& header, double W, double H, double r)
{
    const bool fan = isDeviceFan(header.packType);
    // The fan view of demodulation data is the one type-1 image in colour; it
    // is rendered apex down, so turned over it is shown like the other fans.
    const bool demodFan = isDemodulationFan(header, image);
    QImage shown;
    if (fan && composeSectorDisplay(shown, image, header, W, H, r))
        return shown;
    if (demodFan && composeSectorDisplay(shown, image.mirrored(false, true), header, W, H, r))
        return shown;

    QImage copy = image.mirrored(m_settings.mirrorHor, !m_settings.mirrorVec);
    if (copy.format() == QImage::Format_Indexed8)
        copy.setColorTable(palette());
    switch (header.packType) {
    case VoDovuzidEVE::PacketType::BeamData:
    case VoDovuzidEVE::PacketType::SectorRaw:
    case VoDovuzidEVE::PacketType::SectorPng:
    case VoDovuzidEVE::PacketType::SectorJpeg:
        m_overlays.fCutSectorFromMask(copy, float(VoDovuzidEVE::openingAngle(header)), background());
        m_overlays.fDrawSectorScale(copy, header, W, H, r, background());
        break;
    case VoDovuzidEVE::PacketType::Demodulation:
        if (!demodFan) {
            m_overlays.fDrawHorScale(copy, header, W, H, r);
        } else {
            copy = copy.mirrored(false, true);
            m_overlays.fCutSectorFromMask(copy, float(VoDovuzidEVE::openingAngle(header)), background());
            m_overlays.fDrawSectorScale(copy, header, W, H, r, background());
        }
        break;
    case VoDovuzidEVE::PacketType::Doa:
        m_overlays.fDrawDoaGrid(copy, header, W, H, r, background());
        break;
    default:
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("未出来该类型的图像数据，不进行任何处理 ") + QLatin1String(callerName(m_output)));
        break;
    }
    return copy;
}

ViewGeometry FrameComposer::fUpdateSonarOrigin(const QImage& image, const packageInfo& header) const
{
    if (image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("图片为空，计算声纳坐标失败"));
        return ViewGeometry();
    }
    const double W = m_settings.showWidth;
    const double H = m_settings.showHeight;
    const double w = image.width();
    const double h = image.height();
    const double m = m_settings.margin;
    const bool wider = W / H > w / h;
    const double originX = W / 2;
    double originY = 0;
    double ratio = 0;
    if (VoDovuzidEVE::openingAngle(header) == 360.0) {
        originY = H / 2;
        ratio = (wider ? H - 2 * m * H : W - 2 * m * W) * 0.5 / header.maxDist;
    } else {
        double radius = 0;
        if (wider) {
            radius = H - 2 * m * H;
            originY = m_settings.mirrorVec ? m * H : H - m * H;
        } else {
            radius = (W - 2 * m * W) / w * h;
            originY = m_settings.mirrorVec ? (H - radius) / 2 : (H - radius) / 2 + radius;
        }
        ratio = radius / header.maxDist;
    }
    ViewGeometry g;
    g.width = W;
    g.height = H;
    g.originX = originX;
    g.originY = originY;
    // Channel pictures and the direction-of-arrival grid have no range scale.
    g.pixelsPerMetre = isDeviceFan(header.packType) || isDemodulationFan(header, image) ? ratio : 0;
    g.openingAngle = VoDovuzidEVE::openingAngle(header);
    g.mirrorHor = m_settings.mirrorHor;
    g.mirrorVec = m_settings.mirrorVec;
    return g;
}

bool FrameComposer::composeSectorDisplay(QImage& out, const QImage& image, const packageInfo& header, double W,
                                         double H, double r)
{
    if (!sectorCanvasFor(image, header, W, H, r))
        return false;
    const QList<QRgb> colours = image.format() == QImage::Format_Indexed8 ? palette() : QList<QRgb>();
    if (m_output == Output::Video) {
        // Video pictures get their texts painted on: not for reuse.
        out = m_canvas.compose(image, colours);
        return true;
    }
    // A picture of this canvas that came back (nobody else holds it) first,
    // then one that came back large enough to lend its memory (its pages are
    // in), then any free slot, else the next one in turn gets a new picture.
    const QSize size = m_canvas.size();
    const qsizetype bytes = argbBytes(size);
    auto preference = [&](const Picture& p) {
        if (p.image.isNull())
            return 1;
        if (!p.image.isDetached())
            return 0;
        if (p.canvas == m_canvas.number())
            return 3;
        return p.image.sizeInBytes() >= bytes ? 2 : 1;
    };
    Picture* free = nullptr;
    for (Picture& p : m_pictures)
        if (preference(p) > 0 && (!free || preference(p) > preference(*free)))
            free = &p;
    if (!free) {
        // All held elsewhere: let go of the oldest; its successor comes from
        // the heap, which the pictures before it warmed.
        free = &m_pictures[m_nextPicture];
        m_nextPicture = (m_nextPicture + 1) % m_pictures.size();
        free->image = QImage(m_canvas.size(), QImage::Format_ARGB32_Premultiplied);
        free->canvas = 0;
    }
    if (!free->image.isNull() && free->image.size() != size) {
        free->image = LargePages::reshaped(std::move(free->image), size.width(), size.height(),
                                           QImage::Format_ARGB32_Premultiplied);
        free->canvas = 0;
    }
    m_canvas.composeInto(free->image, image, colours, free->canvas == m_canvas.number(), memoryFor(header));
    free->canvas = m_canvas.number();
    out = free->image;
    return true;
}

void FrameComposer::keepSparePicture()
{
    if (!m_canvas.usable())
        return;
    // A picture of the area's size serves the next geometry's canvas in
    // either direction of fitting.
    const QSize size = m_canvas.size().expandedTo(areaOf(m_canvas.geometry()));
    const qsizetype bytes = argbBytes(size);
    Picture* empty = nullptr;
    for (Picture& p : m_pictures) {
        if (p.image.isDetached() && p.image.sizeInBytes() >= bytes)
            return;
        if (p.image.isNull() && !empty)
            empty = &p;
    }
    if (!empty)
        return;
    empty->image =
        LargePages::image(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied, LargePages::Use::Kept);
    // Written once now, so that its pages are faulted in while nothing waits.
    empty->image.fill(Qt::transparent);
    empty->canvas = 0;
}

void FrameComposer::prepare(const QSize& size, const packageInfo& header)
{
    const DisplaySettings& s = m_settings;
    switch (m_output) {
    case Output::Display:
        sectorCanvasFor(size, header, s.showWidth, s.showHeight, s.showPixelRatio);
        break;
    case Output::Projection:
        sectorCanvasFor(size, header, s.projectionWidth, s.projectionHeight, s.projectionPixelRatio);
        break;
    case Output::Video:
        sectorCanvasFor(size, header, kVideoWidth, videoHeight(header), 1.0);
        break;
    case Output::Screenshot:
        break;
    }
}

bool FrameComposer::sectorCanvasFor(const QImage& image, const packageInfo& header, double W, double H, double r)
{
    // Empty images keep the drawing path with its log lines.
    return !image.isNull() && sectorCanvasFor(image.size(), header, W, H, r);
}

bool FrameComposer::sectorCanvasFor(const QSize& size, const packageInfo& header, double W, double H, double r)
{
    // Unhandled angles keep the drawing path with its log lines.
    const double angle = VoDovuzidEVE::openingAngle(header);
    if (size.isEmpty() || !(angle > 0.0) || (angle != 360.0 && angle > 180.0))
        return false;

    SectorCanvas::Geometry g;
    g.source = size;
    g.angle = float(angle);
    g.maxDist = header.maxDist;
    g.mirrorHor = m_settings.mirrorHor;
    g.mirrorVec = m_settings.mirrorVec;
    g.innerScale = m_settings.showSonarScale;
    g.width = W;
    g.height = H;
    g.pixelRatio = r;
    g.margin = m_settings.margin;
    g.background = StationConstants::kBackground;
    if (!m_canvas.matches(g))
        buildSectorCanvas(g, header);
    return m_canvas.usable();
}

void FrameComposer::buildSectorCanvas(const SectorCanvas::Geometry& g, const packageInfo& header)
{
    const int w = g.source.width();
    const int h = g.source.height();
    // Which source pixel lands on which canvas pixel, as a frame is scaled.
    const FrameOverlays::Placement placement =
        m_overlays.placementIn(g.source, g.width * g.pixelRatio, g.height * g.pixelRatio);
    if (placement.columns.empty()) {
        m_canvas.markUnusable(g);
        return;
    }

    // The fan's coverage as the mask paints it.
    QImage coverage = imageIn(m_coverageStore, g.source, g.source, LargePages::Use::Scratch);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(FrameOverlays::fanPath(w, h, g.angle, g.mirrorVec));
    }

    const int scaledHeight = int(placement.rows.size());
    const QSize size(int(double(placement.columns.size()) + 2 * placement.left),
                     int(double(scaledHeight) + 2 * placement.top));
    // Drawn where the canvas before it was, with room for any canvas in this
    // area: the next geometry's canvas finds its pages in.
    const QSize room = areaOf(g);
    QImage base = imageIn(m_baseStore, size, room, memoryFor(header));
    base.fill(QColor::fromRgba(g.background));
    m_overlays.drawSectorMarks(base, header, scaledHeight, placement.top, g.pixelRatio);
    QImage marks = imageIn(m_marksStore, size, room, LargePages::Use::Scratch);
    marks.fill(Qt::transparent);
    m_overlays.drawSectorMarks(marks, header, scaledHeight, placement.top, g.pixelRatio);

    m_canvas.build(g, coverage, placement.columns, placement.rows,
                   QPoint(int(placement.left), int(placement.top)), base, marks);
}
