#include "DemodulationFan.h"

#include <algorithm>
#include <cmath>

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
            m_grid[index(r, c)] = {std::atan2(y, x) * kDegrees, std::sqrt(x * x + y * y) / apex};
        }
    }
}

void DemodulationFan::buildTaps(int rows, int channels, float openingAngle)
{
    m_rows = rows;
    m_channels = channels;
    m_angle = openingAngle;
    m_taps.assign(m_grid.size(), Tap{kOutside, 0, 0, 0.f, 0.f});
    const double A = openingAngle;
    if (!(A > 0) || rows <= 0 || channels <= 0)
        return;
    const double L = (180.0 - A) / 2;
    const double M = channels;
    const double G = rows;
    for (std::size_t i = 0; i < m_grid.size(); ++i) {
        const double K = m_grid[i].direction;
        const double C = m_grid[i].distance;
        if (K < L - kEdgeTolerance || K > A + L + kEdgeTolerance || C >= 1)
            continue;
        const double X = std::clamp((M - 1) - (M / A) * (K - L), 0.0, M - 1);
        const double Y = std::clamp((G - 1) * C, 0.0, G - 1);
        const auto U = uint32_t(X);
        const auto V = uint32_t(Y);
        const uint32_t U1 = std::min<uint32_t>(U + 1, uint32_t(channels - 1));
        const uint32_t V1 = std::min<uint32_t>(V + 1, uint32_t(rows - 1));
        m_taps[i] = {V * uint32_t(channels) + U, U1 - U, (V1 - V) * uint32_t(channels), float(X - U), float(Y - V)};
    }
}

QImage DemodulationFan::render(const uint8_t* bytes, int rows, int channels, float openingAngle,
                               const QList<QRgb>& palette)
{
    if (rows != m_rows || channels != m_channels || !(openingAngle == m_angle))
        buildTaps(rows, channels, openingAngle);

    uint8_t lut[256][3];
    for (int v = 0; v < 256; ++v) {
        const QRgb c = v < palette.size() ? palette[v] : qRgb(v, v, v);
        lut[v][0] = uint8_t(qRed(c));
        lut[v][1] = uint8_t(qGreen(c));
        lut[v][2] = uint8_t(qBlue(c));
    }
    static constexpr uint8_t kBackground[3] = {0x00, 0x1d, 0x41};

    QImage fan(kWidth, kHeight, QImage::Format_RGB888);
    const Tap* tap = m_taps.data();
    for (int r = 0; r < kHeight; ++r) {
        uint8_t* out = fan.scanLine(r);
        for (int c = 0; c < kWidth; ++c, ++tap, out += 3) {
            const uint8_t* colour = kBackground;
            if (tap->offset != kOutside) {
                const uint8_t* b = bytes + tap->offset;
                const float fx = tap->fx;
                const float fy = tap->fy;
                const float value = (1 - fx) * (1 - fy) * b[0] + fx * (1 - fy) * b[tap->right] +
                                    fy * (1 - fx) * b[tap->down] + fx * fy * b[tap->down + tap->right];
                colour = lut[uint8_t(unsigned(value))];
            }
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
        }
    }
    return fan;
}
