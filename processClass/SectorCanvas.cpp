/*
 * Turns rendered coverage and scale images into per-row runs of canvas columns, then uses those
 * runs to compose frames. Each run either copies the base, takes the frame pixel as it is, or
 * blends it with coverage and scale marks. Per frame, withFetch picks a pixel reader for the
 * source format and composeRows walks the runs of the requested rows. composeRows hands each run
 * to a sink, which writes either premultiplied 32-bit rows or packed BGR rows. An unusable canvas
 * has an empty base, so the compose methods then process no rows.
 */
#include "SectorCanvas.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstring>

// BGR pixels are the low three bytes of a 32-bit pixel in memory order.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as B, G, R, A bytes");

namespace {

// Each colour channel of a premultiplied pixel times a / 255, rounded, two
// channels per multiplication.
inline uint32_t byteMul(uint32_t pixel, uint32_t a)
{
    // Red and blue sit in the low bytes of the two 16-bit halves, so one product scales both
    // without carry (at most 255 × 255). Adding the high byte and 0x80 before the shift divides by
    // 255 with rounding: 255 × 128 = 32640, plus 127 plus 128 is 32895, and 32895 >> 8 = 128.
    uint32_t rb = (pixel & 0x00ff00ffu) * a;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    // Alpha and green are shifted to the same positions; the mask leaves their results in the high
    // bytes instead of shifting back.
    uint32_t ag = ((pixel >> 8) & 0x00ff00ffu) * a;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return ag | rb;
}

// Premultiplied source-over.
inline uint32_t over(uint32_t top, uint32_t below)
{
    // Both pixels are premultiplied, so the lower one is scaled by what the top's alpha leaves
    // uncovered, and no channel exceeds 255.
    return top + byteMul(below, 255u - (top >> 24));
}

} // namespace

void SectorCanvas::markUnusable(const Geometry& g)
{
    m_geometry = g;
    // Built but not usable makes matches() succeed for this geometry, so the caller stays on the
    // slow path without probing again.
    m_built = true;
    m_usable = false;
    m_base = QImage();
    m_baseBgr = LargePages::Buffer();
    m_mixedMarks.clear();
    m_mixedCoverage.clear();
    m_srcX.clear();
    m_srcY.clear();
    m_runs.clear();
    m_rowRuns.clear();
}

void SectorCanvas::build(const Geometry& g, const QImage& coverage, const std::vector<int>& columns,
                         const std::vector<int>& rows, QPoint offset, const QImage& base, const QImage& marks)
{
    // Reset first, so every early return below leaves the canvas unusable for this geometry.
    markUnusable(g);
    const int w = g.source.width();
    const int h = g.source.height();
    const int cw = base.width();
    const int ch = base.height();

    // The mirrored-image column (row) of every canvas column (row), and its
    // source column (row), -1 outside the scaled image: the coverage is in
    // mirrored-image coordinates. False for a position outside the source.
    auto place = [](const std::vector<int>& scaled, int offset, int extent, int size, bool flip,
                    std::vector<int>& mirrored, std::vector<int>& source) {
        // Canvas positions outside [0, extent) are skipped, but a mirrored index outside the
        // source fails the whole build.
        mirrored.assign(std::size_t(std::max(extent, 0)), -1);
        source.assign(std::size_t(std::max(extent, 0)), -1);
        for (std::size_t i = 0; i < scaled.size(); ++i) {
            const int at = offset + int(i);
            if (at < 0 || at >= extent)
                continue;
            const int m = scaled[i];
            if (m < 0 || m >= size)
                return false;
            mirrored[std::size_t(at)] = m;
            // Rows pass !mirrorVec, so their source index is reversed when mirrorVec is off: with
            // a source 100 rows high, mirrored row 0 reads source row 99.
            source[std::size_t(at)] = flip ? size - 1 - m : m;
        }
        return true;
    };
    std::vector<int> mirroredX;
    std::vector<int> mirroredY;
    if (!place(columns, offset.x(), cw, w, g.mirrorHor, mirroredX, m_srcX) ||
        !place(rows, offset.y(), ch, h, !g.mirrorVec, mirroredY, m_srcY))
        return;

    // One entry per row plus a final one, so row Y's runs are [m_rowRuns[Y], m_rowRuns[Y+1]),
    // empty for rows outside the scaled image.
    m_rowRuns.assign(std::size_t(std::max(ch, 0)) + 1, 0);
    for (int Y = 0; Y < ch; ++Y) {
        m_rowRuns[std::size_t(Y)] = m_runs.size();
        // Rows without a source row get no runs; composeRows copies the base for them and never
        // reads scan line -1.
        if (m_srcY[std::size_t(Y)] < 0)
            continue;
        const QRgb* marksRow = reinterpret_cast<const QRgb*>(marks.constScanLine(Y));
        const QRgb* coverageRow = reinterpret_cast<const QRgb*>(coverage.constScanLine(mirroredY[std::size_t(Y)]));
        for (int X = 0; X < cw; ++X) {
            const int mx = mirroredX[std::size_t(X)];
            // A column outside the scaled image counts as zero coverage, so it becomes Base and
            // fetch never reads column -1.
            const uint8_t c = mx < 0 ? 0 : uint8_t(qAlpha(coverageRow[mx]));
            // Zero coverage copies the base even under a mark, since the base already holds the
            // scale. Full coverage without a mark is the frame pixel alone, and anything else is
            // blended. Coverage 0, 0, 128, 255, 255 without marks gives Base [0,2), Mixed [2,3)
            // and Plain [3,5).
            RunKind kind = RunKind::Mixed;
            if (c == 0)
                kind = RunKind::Base;
            else if (c == 255 && marksRow[X] == 0)
                kind = RunKind::Plain;
            // The size check keeps a run from extending the previous row's last run. Extending a
            // Mixed run stays consistent because its pixels are appended contiguously from the
            // index saved when it began.
            if (m_runs.size() > m_rowRuns[std::size_t(Y)] && m_runs.back().kind == kind)
                m_runs.back().x1 = X + 1;
            else
                m_runs.push_back({X, X + 1, kind, m_mixedMarks.size()});
            if (kind == RunKind::Mixed) {
                m_mixedMarks.push_back(marksRow[X]);
                m_mixedCoverage.push_back(c);
            }
        }
    }
    m_rowRuns[std::size_t(ch)] = m_runs.size();
    m_base = base;
    // A process-wide counter, so a rebuilt canvas gets a new number and a frame filled by an
    // earlier build is not taken as holding this base.
    static std::atomic<uint64_t> built{0};
    m_number = ++built;
    m_usable = true;
}

namespace {

// Canvas rows into a premultiplied 32-bit image.
struct ArgbSink {
    QImage& out;
    const QImage& base;
    bool baseInPlace = false; // the image holds the base already
    uint32_t* dst = nullptr;
    const uint32_t* from = nullptr;

    void startRow(int y)
    {
        dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
        from = reinterpret_cast<const uint32_t*>(base.constScanLine(y));
    }
    void copyBase(int x0, int x1)
    {
        // With the base already in the image, Base runs write nothing.
        if (!baseInPlace)
            std::memcpy(dst + x0, from + x0, std::size_t(x1 - x0) * sizeof(uint32_t));
    }
    template <typename PixelAt>
    void pixels(int x0, int x1, PixelAt pixelAt)
    {
        for (int x = x0; x < x1; ++x)
            dst[x] = pixelAt(x);
    }
};

// Canvas rows into BGR rows: the low three bytes of each pixel (blue, green,
// red on a little-endian machine), alpha dropped.
struct BgrSink {
    const BgrFrame& out;
    const uchar* base;
    std::size_t baseStride;
    bool baseInPlace; // the frame holds the base already
    uchar* dst = nullptr;
    const uchar* from = nullptr;

    void startRow(int y)
    {
        dst = out.bits + std::size_t(y) * out.stride;
        from = base + std::size_t(y) * baseStride;
    }
    void copyBase(int x0, int x1)
    {
        if (!baseInPlace)
            std::memcpy(dst + 3 * x0, from + 3 * x0, std::size_t(x1 - x0) * 3);
    }
    template <typename PixelAt>
    void pixels(int x0, int x1, PixelAt pixelAt)
    {
        // Four bytes a pixel, the fourth overwritten by the next pixel; the
        // run's last pixel writes its three only.
        int x = x0;
        // Each pixel is one four-byte store; its stray fourth byte lands on the next pixel's blue,
        // which that pixel then rewrites.
        for (; x + 1 < x1; ++x) {
            const uint32_t p = pixelAt(x);
            std::memcpy(dst + 3 * x, &p, 4);
        }
        // The run's last pixel writes three bytes, so it neither spills into the next run, which a
        // base-in-place frame does not rewrite, nor past the row's last byte.
        if (x < x1) {
            const uint32_t p = pixelAt(x);
            dst[3 * x] = uchar(p);
            dst[3 * x + 1] = uchar(p >> 8);
            dst[3 * x + 2] = uchar(p >> 16);
        }
    }
};

} // namespace

void SectorCanvas::toBgr(const QImage& image, const BgrFrame& out)
{
    const int w = std::min(image.width(), out.size.width());
    const int h = std::min(image.height(), out.size.height());
    for (int y = 0; y < h; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* to = out.bits + std::size_t(y) * out.stride;
        // As BgrSink: four bytes a pixel, the last pixel of the row three.
        int x = 0;
        for (; x + 1 < w; ++x)
            std::memcpy(to + 3 * x, from + x, 4);
        if (x < w) {
            to[3 * x] = uchar(from[x]);
            to[3 * x + 1] = uchar(from[x] >> 8);
            to[3 * x + 2] = uchar(from[x] >> 16);
        }
    }
}

template <typename Fetch, typename Sink>
void SectorCanvas::composeRows(int top, int bottom, int right, const QImage& source, Fetch fetch, Sink& sink) const
{
    // Premultiplied once per call; Mixed pixels at the fan's edge blend against it.
    const uint32_t background = qPremultiply(m_geometry.background);
    const int* srcX = m_srcX.data();
    for (int Y = top; Y < bottom; ++Y) {
        sink.startRow(Y);
        const std::size_t first = m_rowRuns[std::size_t(Y)];
        const std::size_t last = m_rowRuns[std::size_t(Y) + 1];
        if (first == last) {
            sink.copyBase(0, right);
            continue;
        }
        const uchar* row = source.constScanLine(m_srcY[std::size_t(Y)]);
        // Runs are in column order, so the first one starting at or past `right` ends the row, and
        // a run crossing it is cut there.
        for (std::size_t i = first; i < last && m_runs[i].x0 < right; ++i) {
            const Run& run = m_runs[i];
            const int x1 = std::min(run.x1, right);
            switch (run.kind) {
            case RunKind::Base:
                sink.copyBase(run.x0, x1);
                break;
            case RunKind::Plain:
                sink.pixels(run.x0, x1, [&](int X) { return fetch(row, srcX[X]); });
                break;
            case RunKind::Mixed: {
                const uint8_t* coverage = m_mixedCoverage.data() + run.mixed;
                const uint32_t* marks = m_mixedMarks.data() + run.mixed;
                const int x0 = run.x0;
                sink.pixels(x0, x1, [&](int X) {
                    uint32_t pixel = fetch(row, srcX[X]);
                    const uint32_t c = coverage[X - x0];
                    // Partial coverage scales the frame pixel and lays it over the background:
                    // opaque white at coverage 128 becomes 0x80808080, and over opaque black that
                    // gives 0xff808080. A mark then goes on top, so the scale stays visible.
                    if (c != 255)
                        pixel = over(byteMul(pixel, c), background);
                    if (marks[X - x0] != 0)
                        pixel = over(marks[X - x0], pixel);
                    return pixel;
                });
                break;
            }
            }
        }
    }
}

template <typename Compose>
void SectorCanvas::withFetch(const QImage& source, const QList<QRgb>& palette, Compose compose) const
{
    if (source.format() == QImage::Format_Indexed8) {
        uint32_t lut[256];
        // Palette colours are premultiplied once per call; indices beyond the palette read as
        // opaque black.
        for (int i = 0; i < 256; ++i)
            lut[i] = i < palette.size() ? qPremultiply(palette[i]) : 0xff000000u;
        compose([&lut](const uchar* row, int x) { return lut[row[x]]; }, source);
    } else {
        // Any other format is converted to premultiplied 32-bit, so fetch reads one whole pixel
        // per column.
        const QImage wide = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        compose([](const uchar* row, int x) { return reinterpret_cast<const uint32_t*>(row)[x]; }, wide);
    }
}

QImage SectorCanvas::compose(const QImage& source, const QList<QRgb>& palette) const
{
    // A new image is unshared and of the canvas's size, so composeInto writes it in place; it
    // holds no base yet, hence false.
    QImage out(m_base.size(), QImage::Format_ARGB32_Premultiplied);
    composeInto(out, source, palette, false);
    return out;
}

void SectorCanvas::composeInto(QImage& out, const QImage& source, const QList<QRgb>& palette, bool baseInPlace,
                               LargePages::Use use) const
{
    // A picture held elsewhere (the display, a screenshot, the browser view)
    // is never written: it would change under its reader.
    const bool reusable = out.isDetached() && out.size() == m_base.size() &&
                          out.format() == QImage::Format_ARGB32_Premultiplied;
    if (!reusable)
        out = LargePages::image(m_base.width(), m_base.height(), QImage::Format_ARGB32_Premultiplied, use);
    // A replacement picture holds no base, so baseInPlace is honoured only when out was reused.
    ArgbSink sink{out, m_base, reusable && baseInPlace};
    withFetch(source, palette, [&](auto fetch, const QImage& pixels) {
        composeRows(0, out.height(), out.width(), pixels, fetch, sink);
    });
    out.setDevicePixelRatio(m_geometry.pixelRatio);
}

void SectorCanvas::composeSplit(QImage& top, const BgrFrame& out, const QImage& source, const QList<QRgb>& palette)
{
    const std::size_t bgrStride = std::size_t(m_base.width()) * 3;
    // Made once per build from m_base and reused by every later video frame.
    if (!m_baseBgr.data() && !m_base.isNull()) {
        m_baseBgr = LargePages::Buffer(bgrStride * std::size_t(m_base.height()), LargePages::Use::Kept);
        toBgr(m_base, BgrFrame{m_baseBgr.data(), bgrStride, m_base.size()});
    }
    const int rows = std::min(top.height(), m_base.height());
    // The band's sink keeps baseInPlace false, so its base is copied on every call.
    ArgbSink band{top, m_base};
    // out.contents records which canvas last filled the frame; only a frame filled by this build
    // already holds its base below the band.
    const bool baseInPlace = out.contents && *out.contents == m_number;
    BgrSink rest{out, m_baseBgr.data(), bgrStride, baseInPlace};
    const int right = std::min(out.size.width(), m_base.width());
    const int bottom = std::min(out.size.height(), m_base.height());
    // Both row ranges share one fetch, so the palette table or format conversion is made once per
    // frame.
    withFetch(source, palette, [&](auto fetch, const QImage& pixels) {
        composeRows(0, rows, std::min(top.width(), m_base.width()), pixels, fetch, band);
        composeRows(rows, bottom, right, pixels, fetch, rest);
    });
    // Recorded after writing, so the next frame from this canvas skips the base below the band.
    if (out.contents)
        *out.contents = m_number;
}
