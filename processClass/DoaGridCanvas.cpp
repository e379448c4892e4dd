/*
 * Composes a direction-of-arrival frame. One canvas per layout is kept in two slots and reused on
 * a matching layout; otherwise it is drawn into the next slot in turn. The frame image is then
 * scaled by nearest pixel, mirrored as asked, split in half and written into a copy of the canvas.
 */
#include "DoaGridCanvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

QImage DoaGridCanvas::compose(const Layout& layout, const std::function<QImage()>& drawCanvas, const QImage& image,
                              bool mirrorHor, bool mirrorVer)
{
    auto kept = std::find_if(m_entries.begin(), m_entries.end(),
                             [&](const Entry& e) { return e.valid && e.layout == layout; });
    if (kept == m_entries.end()) {
        kept = m_entries.begin() + std::ptrdiff_t(m_next);
        // With the display and the second screen alternating, each keeps its slot; a third layout
        // replaces the slot filled longest ago.
        m_next = (m_next + 1) % m_entries.size();
        *kept = {layout, drawCanvas(), true};
    }
    QImage out = kept->canvas.copy();
    out.setDevicePixelRatio(layout.ratio);
    const int sw = layout.panels.width();
    const int sh = layout.panels.height();
    // With no image, an empty panel area or a canvas in another format, the bare canvas is
    // returned, since the fill writes 32-bit premultiplied pixels directly.
    if (image.isNull() || sw <= 0 || sh <= 0 || out.format() != QImage::Format_ARGB32_Premultiplied)
        return out;

    // Which source pixel each pixel of the scaled, mirrored image shows.
    const int w = image.width();
    const int h = image.height();
    std::vector<int> column(std::size_t(sw), 0);
    for (int u = 0; u < sw; ++u) {
        const int scaled = mirrorHor ? sw - 1 - u : u;
        // Samples each output pixel's centre: e.g. w = 100, sw = 50 maps u to int((u + 0.5) * 2) =
        // 2u + 1; min keeps the result inside the image.
        column[std::size_t(u)] = std::min(w - 1, int((scaled + 0.5) * w / sw));
    }
    std::vector<int> row(std::size_t(sh), 0);
    for (int v = 0; v < sh; ++v) {
        const int scaled = mirrorVer ? sh - 1 - v : v;
        row[std::size_t(v)] = std::min(h - 1, int((scaled + 0.5) * h / sh));
    }

    // The left half of the scaled image in the left panel, the right half
    // in the right one, the gap between them.
    const int leftColumns = sw / 2;
    // The right panel starts half the scaled width plus the gap after the left; with an odd width
    // the right panel gets the extra column.
    const int panelX[2] = {int(std::lround(layout.side)), int(std::lround(layout.side + sw / 2.0 + layout.gap))};
    const int firstColumn[2] = {0, leftColumns};
    const int columns[2] = {leftColumns, sw - leftColumns};
    const int y0 = int(std::lround(layout.top));
    auto fill = [&](const QImage& source, auto fetch) {
        for (int v = 0; v < sh; ++v) {
            const int y = y0 + v;
            if (y < 0 || y >= out.height())
                continue;
            uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
            const uchar* src = source.constScanLine(row[std::size_t(v)]);
            for (int panel = 0; panel < 2; ++panel) {
                // Clipped to the canvas, so a panel partly off it is written only where it lands.
                const int first = std::max(0, -panelX[panel]);
                const int last = std::min(columns[panel], out.width() - panelX[panel]);
                const int* col = column.data() + firstColumn[panel];
                uint32_t* line = dst + panelX[panel];
                for (int k = first; k < last; ++k)
                    line[k] = fetch(src, col[k]);
            }
        }
    };
    if (image.format() == QImage::Format_Indexed8) {
        uint32_t lut[256];
        const QList<QRgb> palette = image.colorTable();
        for (int i = 0; i < 256; ++i)
            lut[i] = i < palette.size() ? qPremultiply(palette[i]) : 0xff000000u;
        fill(image, [&lut](const uchar* src, int c) { return lut[src[c]]; });
    } else {
        const QImage wide = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        fill(wide, [](const uchar* src, int c) { return reinterpret_cast<const uint32_t*>(src)[c]; });
    }
    return out;
}
