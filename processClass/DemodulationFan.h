#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include <cstdint>
#include <vector>

// The fan view of a demodulation frame: channels spread over the opening
// angle (channel 0 at the left edge), rows along the radius (row 0 at the
// apex, the bottom centre of a 600 x 300 image).
//
// Every pixel's direction and distance from the apex come from a polar grid
// built once. The bilinear taps of each pixel depend only on the opening
// angle and the frame's channels and rows, so they are built once per such
// geometry; a frame then costs one gather and one palette look-up per pixel.
class DemodulationFan
{
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 300;

    DemodulationFan();

    // The fan of `rows` x `channels` bytes (row-major) for the opening angle
    // in degrees, coloured with the palette; pixels outside the fan take the
    // background colour #001d41.
    QImage render(const uint8_t* bytes, int rows, int channels, float openingAngle, const QList<QRgb>& palette);

    // Direction in degrees (90 straight up) and distance (1 at the radius) of
    // a grid point, row 0 being the farthest row.
    double direction(int row, int column) const { return m_grid[index(row, column)].direction; }
    double distance(int row, int column) const { return m_grid[index(row, column)].distance; }

private:
    struct Polar {
        double direction;
        double distance;
    };
    // Bilinear taps of one pixel: the sample at the lower channel and row,
    // the steps to the next channel and row (0 at the last), the fractions.
    struct Tap {
        uint32_t offset;
        uint32_t right;
        uint32_t down;
        float fx;
        float fy;
    };
    // The pixels of a row inside the fan, [first, last), are consecutive;
    // their taps follow those of the rows above.
    struct Span {
        int first = 0;
        int last = 0;
    };

    static std::size_t index(int row, int column) { return std::size_t(row) * kWidth + std::size_t(column); }
    void buildTaps(int rows, int channels, float openingAngle);

    std::vector<Polar> m_grid;
    std::vector<Span> m_spans;
    std::vector<Tap> m_taps;
    int m_rows = -1;
    int m_channels = -1;
    float m_angle = -1;
};
