#pragma once

#include <QList>
#include <QObject>
#include <QRgb>

// The eight 256-entry palettes that colour 8-bit sonar images. One instance
// per process, built on first use and immutable afterwards, so any thread may
// read it.
class ColorTable
{
    Q_GADGET

public:
    // Of int, so that an index from the settings that names no palette is
    // still a value the lookup can refuse.
    enum colorName : int {
        Gray = 0,
        Orange,
        Red,
        Green,
        Blue,
        BlueYellow,
        BlackRedGreen,
        OrangeRedTop,
    };
    Q_ENUM(colorName)

    static constexpr int kCount = 8;

    // Construction is thread-safe: the first callers may race from the
    // processing and the interface threads.
    static const ColorTable& instance();

    // A copy of the palette, ready to be the colour table of an 8-bit indexed
    // image; empty for an index outside the enumeration.
    QList<QRgb> palette(colorName index) const;

    ColorTable(const ColorTable&) = delete;
    ColorTable& operator=(const ColorTable&) = delete;

private:
    ColorTable();

    QList<QList<QRgb>> m_palettes;
};
