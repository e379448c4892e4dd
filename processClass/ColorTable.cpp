/*
 * Builds the eight palettes once, in the enumeration's order, so a palette's position in the list
 * is its colorName value; palette() hands out copies and refuses any index outside the list.
 */
#include "ColorTable.h"

#include <algorithm>

#include "ColorTablePalettes.h"

namespace {

QList<QRgb> fromLiteral(const ColorTablePalettes::Rgb (&table)[256])
{
    QList<QRgb> out;
    out.reserve(256);
    for (const auto& c : table)
        out.append(qRgb(c.r, c.g, c.b));
    return out;
}

QList<QRgb> gray()
{
    QList<QRgb> out;
    out.reserve(256);
    for (int i = 0; i < 256; ++i)
        out.append(qRgb(i, i, i));
    return out;
}

// Navy, an olive-green ramp, yellow and a red top entry.
QList<QRgb> blackRedGreen()
{
    QList<QRgb> out;
    out.reserve(256);
    for (int i = 0; i < 256; ++i) {
        // Five bands by index: 0–33, 34–209, 210–241, 242–254 and 255. For example, index 100
        // gives (66, 99, 80), with blue capped at 65 + 15.
        if (i <= 33)
            out.append(qRgb(0, 16 + i / 2, 48 + i / 2));
        else if (i <= 209)
            out.append(qRgb(i - 34, i - 1, 65 + std::min(i - 34, 15)));
        else if (i <= 241)
            out.append(qRgb(176 + 2 * (i - 210), 209 + (i - 210), 79 - (i - 210)));
        else if (i <= 254)
            out.append(qRgb(i - 1, i - 1, 48));
        else
            out.append(qRgb(255, 0, 0));
    }
    return out;
}

} // namespace

ColorTable::ColorTable()
{
    using namespace ColorTablePalettes;
    m_palettes.reserve(kCount);
    m_palettes.append(gray());
    m_palettes.append(fromLiteral(kOrange));
    m_palettes.append(fromLiteral(kRed));
    m_palettes.append(fromLiteral(kGreen));
    m_palettes.append(fromLiteral(kBlue));
    m_palettes.append(fromLiteral(kBlueYellow));
    m_palettes.append(blackRedGreen());
    // The orange palette's first 255 entries and pure red as the last; it is built after Orange is
    // appended, so at() finds it.
    QList<QRgb> orangeRedTop = m_palettes.at(Orange).first(255);
    orangeRedTop.append(qRgb(255, 0, 0));
    m_palettes.append(orangeRedTop);
}

const ColorTable& ColorTable::instance()
{
    static const ColorTable table;
    return table;
}

QList<QRgb> ColorTable::palette(colorName index) const
{
    const int i = static_cast<int>(index);
    // The int-based enumeration lets a settings value such as 8 or -1 reach here.
    if (i < 0 || i >= m_palettes.size())
        return {};
    return m_palettes.at(i);
}
