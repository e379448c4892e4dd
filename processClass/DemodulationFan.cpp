/*
 * Renders demodulation frames as a 600 × 300 fan. The constructor stores each pixel's polar
 * position from the apex at the bottom centre. buildTaps turns those positions into per-row column
 * spans and bilinear taps for one geometry. render rebuilds the taps only when rows, channels or
 * angle change, interpolates each pixel inside the fan, colours it through a palette table and
 * leaves the rest as background.
 */
#include "DemodulationFan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Degrees per radian as the view has always used it (180 / 3.14159).
constexpr double kDegrees = 57.295827908797776;
constexpr double kEdgeTolerance = 1e-6;

} // namespace

DemodulationFan::DemodulationFan() : m_grid(std::size_t(kWidth) * kHeight)
{
    const double apex = kHeight;
    for (int r = 0; r < kHeight; ++r) {
        const double y = apex - r;
        for (int c = 0; c < kWidth; ++c) {
            const double x = c - kWidth / 2;
            // Example: row 0, column 300 points straight up at distance 1 (direction 90, 300/300);
            // row 299, column 0 points at a direction of about 179.8.
            m_grid[index(r, c)] = {std::atan2(y, x) * kDegrees, std::sqrt(x * x + y * y) / apex};
        }
    }
}

void DemodulationFan::buildTaps(int rows, int channels, float openingAngle)
{
    m_rows = rows;
    m_channels = channels;
    m_angle = openingAngle;
    m_spans.assign(kHeight, Span{});
    m_taps.clear();
    const double A = openingAngle;
    // A non-positive or NaN angle, or an empty frame, leaves every span empty, so render paints
    // only the background.
    if (!(A > 0) || rows <= 0 || channels <= 0)
        return;
    // The fan spans directions [L, L + A], symmetric about 90; e.g. A = 120 gives 30 to 150.
    const double L = (180.0 - A) / 2;
    const double M = channels;
    const double G = rows;
    auto inside = [&](const Polar& p) {
        return !(p.direction < L - kEdgeTolerance || p.direction > A + L + kEdgeTolerance || p.distance >= 1);
    };
    for (int r = 0; r < kHeight; ++r) {
        // Every point of a row lies above the apex, so the fan's directions
        // and radius cut one run of columns out of it.
        int first = 0;
        while (first < kWidth && !inside(m_grid[index(r, first)]))
            ++first;
        int last = first;
        while (last < kWidth && inside(m_grid[index(r, last)]))
            ++last;
        m_spans[std::size_t(r)] = {first, last};
        for (int c = first; c < last; ++c) {
            const Polar& p = m_grid[index(r, c)];
            // The channel index falls as the direction rises, so channel 0 lies at the left edge;
            // e.g. M = 64, A = 120, direction 90 gives 63 - 32 = 31.
            const double X = std::clamp((M - 1) - (M / A) * (p.direction - L), 0.0, M - 1);
            const double Y = std::clamp((G - 1) * p.distance, 0.0, G - 1);
            const auto U = uint32_t(X);
            const auto V = uint32_t(Y);
            // At the last channel or row the step is 0, so the neighbour reads stay inside the
            // frame.
            const uint32_t U1 = std::min<uint32_t>(U + 1, uint32_t(channels - 1));
            const uint32_t V1 = std::min<uint32_t>(V + 1, uint32_t(rows - 1));
            m_taps.push_back(
                {V * uint32_t(channels) + U, U1 - U, (V1 - V) * uint32_t(channels), float(X - U), float(Y - V)});
        }
    }
}

QImage DemodulationFan::render(const uint8_t* bytes, int rows, int channels, float openingAngle,
                               const QList<QRgb>& palette)
{
    // Written as !(==) so that a NaN angle, which never equals itself, rebuilds every time.
    if (rows != m_rows || channels != m_channels || !(openingAngle == m_angle))
        buildTaps(rows, channels, openingAngle);

    uint8_t lut[256][3];
    for (int v = 0; v < 256; ++v) {
        const QRgb c = v < palette.size() ? palette[v] : qRgb(v, v, v);
        lut[v][0] = uint8_t(qRed(c));
        lut[v][1] = uint8_t(qGreen(c));
        lut[v][2] = uint8_t(qBlue(c));
    }
    // A row of the background colour #001d41, copied under every row.
    uint8_t background[kWidth * 3];
    for (int c = 0; c < kWidth; ++c) {
        background[3 * c] = 0x00;
        background[3 * c + 1] = 0x1d;
        background[3 * c + 2] = 0x41;
    }

    QImage fan(kWidth, kHeight, QImage::Format_RGB888);
    const Tap* tap = m_taps.data();
    for (int r = 0; r < kHeight; ++r) {
        uint8_t* line = fan.scanLine(r);
        std::memcpy(line, background, sizeof background);
        const Span span = m_spans[std::size_t(r)];
        uint8_t* out = line + 3 * span.first;
        // The tap pointer walks the taps in the row and column order buildTaps pushed them, which
        // keeps spans and taps aligned.
        for (int c = span.first; c < span.last; ++c, ++tap, out += 3) {
            const uint8_t* b = bytes + tap->offset;
            const float fx = tap->fx;
            const float fy = tap->fy;
            const float value = (1 - fx) * (1 - fy) * b[0] + fx * (1 - fy) * b[tap->right] +
                                fy * (1 - fx) * b[tap->down] + fx * fy * b[tap->down + tap->right];
            // As a weighted mean of bytes the value stays within 0 to 255, and the casts truncate
            // it to an index.
            const uint8_t* colour = lut[uint8_t(unsigned(value))];
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
        }
    }
    return fan;
}
