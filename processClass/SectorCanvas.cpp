#include "SectorCanvas.h"

#include <cstring>

namespace {

// Each colour channel of a premultiplied pixel times a / 255, rounded, two
// channels per multiplication.
inline uint32_t byteMul(uint32_t pixel, uint32_t a)
{
    uint32_t rb = (pixel & 0x00ff00ffu) * a;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((pixel >> 8) & 0x00ff00ffu) * a;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return ag | rb;
}

// Premultiplied source-over.
inline uint32_t over(uint32_t top, uint32_t below)
{
    return top + byteMul(below, 255u - (top >> 24));
}

} // namespace

void SectorCanvas::markUnusable(const Geometry& g)
{
    m_geometry = g;
    m_built = true;
    m_usable = false;
    m_base = QImage();
    m_mixedMarks.clear();
    m_mixedCoverage.clear();
    m_srcX.clear();
    m_srcY.clear();
    m_runs.clear();
    m_rowRuns.clear();
}

void SectorCanvas::build(const Geometry& g, const QImage& coverage, const QImage& scaledProbe, QPoint offset,
                         const QImage& base, const QImage& marks)
{
    markUnusable(g);
    const int w = g.source.width();
    const int h = g.source.height();
    const int cw = base.width();
    const int ch = base.height();
    const int sw = scaledProbe.width();
    const int sh = scaledProbe.height();
    auto probeAt = [&](int x, int y) { return reinterpret_cast<const QRgb*>(scaledProbe.constScanLine(y))[x]; };

    // The scaling is separable: the first row gives every column's source
    // column, the first column every row's source row. Checked below.
    std::vector<int> mirroredX(std::size_t(sw), 0);
    std::vector<int> mirroredY(std::size_t(sh), 0);
    for (int x = 0; x < sw; ++x)
        mirroredX[std::size_t(x)] = int((probeAt(x, 0) & 0xffffffu) % unsigned(w));
    for (int y = 0; y < sh; ++y)
        mirroredY[std::size_t(y)] = int((probeAt(0, y) & 0xffffffu) / unsigned(w));

    m_srcX.assign(std::size_t(cw), -1);
    m_srcY.assign(std::size_t(ch), -1);
    std::vector<uint8_t> covered(std::size_t(cw) * std::size_t(ch), 0);
    for (int y = 0; y < sh; ++y) {
        const int Y = offset.y() + y;
        if (Y < 0 || Y >= ch)
            continue;
        const int my = mirroredY[std::size_t(y)];
        if (my >= h)
            return;
        m_srcY[std::size_t(Y)] = g.mirrorVec ? my : h - 1 - my;
        const QRgb* coverageRow = reinterpret_cast<const QRgb*>(coverage.constScanLine(my));
        for (int x = 0; x < sw; ++x) {
            const int X = offset.x() + x;
            if (X < 0 || X >= cw)
                continue;
            const int mx = mirroredX[std::size_t(x)];
            if (probeAt(x, y) != probeValue(mx, my, w))
                return;
            m_srcX[std::size_t(X)] = g.mirrorHor ? w - 1 - mx : mx;
            covered[std::size_t(Y) * std::size_t(cw) + std::size_t(X)] = uint8_t(qAlpha(coverageRow[mx]));
        }
    }

    m_rowRuns.assign(std::size_t(ch) + 1, 0);
    for (int Y = 0; Y < ch; ++Y) {
        m_rowRuns[std::size_t(Y)] = m_runs.size();
        if (m_srcY[std::size_t(Y)] < 0)
            continue;
        const QRgb* marksRow = reinterpret_cast<const QRgb*>(marks.constScanLine(Y));
        const uint8_t* coverageRow = covered.data() + std::size_t(Y) * std::size_t(cw);
        for (int X = 0; X < cw; ++X) {
            const uint8_t c = coverageRow[X];
            RunKind kind = RunKind::Mixed;
            if (m_srcX[std::size_t(X)] < 0 || c == 0)
                kind = RunKind::Base;
            else if (c == 255 && marksRow[X] == 0)
                kind = RunKind::Plain;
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
    m_usable = true;
}

template <typename Fetch>
void SectorCanvas::composeRows(QImage& out, const QImage& source, Fetch fetch) const
{
    const int cw = m_base.width();
    const int ch = m_base.height();
    const uint32_t background = qPremultiply(m_geometry.background);
    for (int Y = 0; Y < ch; ++Y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(Y));
        const uint32_t* base = reinterpret_cast<const uint32_t*>(m_base.constScanLine(Y));
        const std::size_t first = m_rowRuns[std::size_t(Y)];
        const std::size_t last = m_rowRuns[std::size_t(Y) + 1];
        if (first == last) {
            std::memcpy(dst, base, std::size_t(cw) * sizeof(uint32_t));
            continue;
        }
        const uchar* row = source.constScanLine(m_srcY[std::size_t(Y)]);
        const int* srcX = m_srcX.data();
        for (std::size_t i = first; i < last; ++i) {
            const Run& run = m_runs[i];
            switch (run.kind) {
            case RunKind::Base:
                std::memcpy(dst + run.x0, base + run.x0, std::size_t(run.x1 - run.x0) * sizeof(uint32_t));
                break;
            case RunKind::Plain:
                for (int X = run.x0; X < run.x1; ++X)
                    dst[X] = fetch(row, srcX[X]);
                break;
            case RunKind::Mixed: {
                const uint8_t* coverage = m_mixedCoverage.data() + run.mixed;
                const uint32_t* marks = m_mixedMarks.data() + run.mixed;
                for (int X = run.x0, i = 0; X < run.x1; ++X, ++i) {
                    uint32_t pixel = fetch(row, srcX[X]);
                    const uint32_t c = coverage[i];
                    if (c != 255)
                        pixel = over(byteMul(pixel, c), background);
                    if (marks[i] != 0)
                        pixel = over(marks[i], pixel);
                    dst[X] = pixel;
                }
                break;
            }
            }
        }
    }
}

QImage SectorCanvas::compose(const QImage& source, const QList<QRgb>& palette) const
{
    QImage out(m_base.size(), QImage::Format_ARGB32_Premultiplied);
    if (source.format() == QImage::Format_Indexed8) {
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = i < palette.size() ? qPremultiply(palette[i]) : 0xff000000u;
        composeRows(out, source, [&lut](const uchar* row, int x) { return lut[row[x]]; });
    } else {
        const QImage wide = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        composeRows(out, wide, [](const uchar* row, int x) { return reinterpret_cast<const uint32_t*>(row)[x]; });
    }
    out.setDevicePixelRatio(m_geometry.pixelRatio);
    return out;
}
