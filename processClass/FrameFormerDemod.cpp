// Demodulation frames (type 1: channel image or fan view) and direction-of-
// arrival frames (type 5: spectrum waterfall and the ranges of its axes).
#include "FrameFormer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;

namespace {

float floatAt(const uint8_t* p)
{
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A scaled spectrum strength as a waterfall byte: 255 from 255 up, else
// truncated. Negative and non-finite strengths, which a head never sends
// but a damaged frame may carry, show as 0.
uint8_t strengthByte(float value)
{
    if (value >= 255.f)
        return 255;
    if (!(value > 0.f))
        return 0;
    return uint8_t(value);
}

void logShortFrame(std::size_t needed, std::size_t length)
{
    ORV_LOG_REPEATED(lcDemod, QtDebugMsg, QStringLiteral("帧数据不足，不显示。需要字节数：%1  帧字节数：%2").arg(needed).arg(length));
}

} // namespace

bool FrameFormer::formDemodulationImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    const std::size_t rows = std::size_t(h.packNumPerFrame) * h.rowNumPerPack;
    const std::size_t channels = h.numPerRow;
    const std::size_t count = rows * channels;
    const int sampleBytes = VoDovuzidEVE::bytesPerSample(h.dataWidth);
    const std::size_t needed = count * std::size_t(std::max(sampleBytes, 1));
    if (sampleBytes < 0 || needed > length) {
        logShortFrame(needed, length);
        return false;
    }
    if (count == 0) {
        ORV_LOG_REPEATED(lcDemod, QtDebugMsg, QStringLiteral("声呐图片为空，不显示"));
        return false;
    }

    // Brightness 17 is unity; every step doubles or halves.
    const double scale = std::ldexp(1.0, int(h.brightness) - 17);
    buffers().doubleSamples.clearUsed();
    buffers().byteSamples.clearUsed();
    buffers().forwardImage.preprocessData(h, data, buffers().doubleSamples.data());
    buffers().doubleSamples.markUsed(count);
    const double* samples = buffers().doubleSamples.data();
    uint8_t* bytes = buffers().byteSamples.data();
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::floor(scale * samples[i]);
        bytes[i] = v >= 255.0 ? 255 : (v > 0.0 ? uint8_t(v) : 0);
    }
    buffers().byteSamples.markUsed(count);

    if (m_demodSink)
        m_demodSink(h, bytes, h.dataWidth == 17 ? data : nullptr, m_settings.demodulation);

    if (m_settings.demodulation) {
        // The opening angle as the mask and the scale of this view read it.
        if (!m_demodFan)
            m_demodFan = std::make_unique<DemodulationFan>();
        m_image = m_demodFan->render(bytes, int(rows), int(channels), float(VoDovuzidEVE::openingAngle(h)),
                                       palette());
        return true;
    }
    playbackCorrection(bytes, count, h);
    m_image = QImage(bytes, int(channels), int(rows), int(channels), QImage::Format_Indexed8).copy();
    return true;
}

bool FrameFormer::formDoaImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    // Four arrays of n floats: frequency bins, their strengths, angle bins,
    // their strengths.
    const std::size_t n = h.numPerRow;
    const std::size_t needed = 4 * n * sizeof(float);
    if (needed > length) {
        logShortFrame(needed, length);
        return false;
    }
    if (n == 0) {
        ORV_LOG_REPEATED(lcDemod, QtDebugMsg, QStringLiteral("声呐图片为空，不显示"));
        return false;
    }
    const uint8_t* freq = data;
    const uint8_t* freqStrength = data + n * 4;
    const uint8_t* angle = data + 2 * n * 4;
    const uint8_t* angleStrength = data + 3 * n * 4;

    // The waterfall: the newest spectrum in row 0, the oldest drops out.
    const std::size_t width = 2 * n;
    uint8_t* waterfall = buffers().byteSamples.data();
    std::memmove(waterfall + width, waterfall, (kWaterfallRows - 1) * width);
    const float freFactor = m_settings.doaFreFactor;
    const float angleFactor = m_settings.doaAngleFactor;
    float minFre = floatAt(freq);
    float maxFre = minFre;
    float minAngle = floatAt(angle);
    float maxAngle = minAngle;
    for (std::size_t i = 0; i < n; ++i) {
        waterfall[i] = strengthByte(floatAt(freqStrength + 4 * i) * freFactor);
        waterfall[n + i] = strengthByte(floatAt(angleStrength + 4 * i) * angleFactor);
        const float f = floatAt(freq + 4 * i);
        const float a = floatAt(angle + 4 * i);
        minFre = std::min(minFre, f);
        maxFre = std::max(maxFre, f);
        minAngle = std::min(minAngle, a);
        maxAngle = std::max(maxAngle, a);
    }
    buffers().byteSamples.markUsed(kWaterfallRows * width);

    m_extras.doa = true;
    m_extras.minFre = minFre;
    m_extras.maxFre = maxFre;
    m_extras.minAngle = minAngle;
    m_extras.maxAngle = maxAngle;

    m_image = QImage(waterfall, int(width), kWaterfallRows, int(width), QImage::Format_Indexed8).copy();
    return true;
}
