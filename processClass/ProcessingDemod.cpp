// Demodulation frames (type 1: channel image or fan view, strongest channel,
// chart series) and direction-of-arrival frames (type 5: spectrum waterfall
// and the ranges of its axes).
#include "Processing.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "InformationCenter.h"
#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Assembles the four bytes little-endian whatever the host's byte order, then copies the bits into
// a float with memcpy rather than a pointer cast, so that no aliasing rule is broken.
float floatAt(const uint8_t* p)
{
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The two bytes form an unsigned 16-bit value that the cast reads as signed, so the bytes 0xFF,
// 0xFF give -1 and 0x00, 0x80 give -32768.
int16_t int16At(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

// A scaled spectrum strength as a waterfall byte: 255 from 255 up, else
// truncated. Negative and non-finite strengths, which a head never sends
// but a damaged frame may carry, show as 0.
uint8_t strengthByte(float value)
{
    if (value >= 255.f)
        return 255;
    // Written as a negated comparison so that NaN, for which every comparison is false, also lands
    // here; 0 and negatives do too.
    if (!(value > 0.f))
        return 0;
    // Truncates: 12.9 becomes 12.
    return uint8_t(value);
}

void logShortFrame(std::size_t needed, std::size_t length)
{
    ORV_LOG_REPEATED(lcDemod, QtDebugMsg, QStringLiteral("帧数据不足，不显示。需要字节数：%1  帧字节数：%2").arg(needed).arg(length));
}

} // namespace

// Copies the current sum and chart flags once, then keeps them current through the connections.
// The DOA factors come in from InformationCenter, and the axis ranges formed here go back out to
// it.
void Processing::connectDemodulation()
{
    InformationCenter* ic = m_info;
    m_sumDemodulation = ic->sumDemodulation();
    m_isDemodulatingChart = ic->isDemodulatingChart();
    connect(ic, &InformationCenter::sumDemodulationChanged, this,
            [this] { m_sumDemodulation = m_info->sumDemodulation(); });
    connect(ic, &InformationCenter::isDemodulatingCharChanged, this, &Processing::slotsDemodulatingChartChanged);
    connect(ic, &InformationCenter::sigSelectDemodulatingChannel, this,
            &Processing::slotsSelectDemodulatingChannel);
    connect(ic, &InformationCenter::sigDoaFre, this, &Processing::FreMultiple);
    connect(ic, &InformationCenter::sigDoaAngle, this, &Processing::AngleMultiple);
    connect(this, &Processing::sigDoaFre, ic, &InformationCenter::slotsDoaFre);
    connect(this, &Processing::sigDoaAngle, ic, &InformationCenter::slotsDoaAngle);
}

// Read once per frame by formDoaImage, which multiplies each frequency strength by it before the
// byte conversion.
void Processing::FreMultiple(float doaFreData)
{
    m_doaFreFactor = doaFreData;
}

void Processing::AngleMultiple(float doaAngleData)
{
    m_doaAngleFactor = doaAngleData;
}

// Runs under the frame lock, so a frame being formed never sees the flag and the selection half
// changed; the selection returns to channel 0, row 0.
void Processing::slotsDemodulatingChartChanged()
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_isDemodulatingChart = m_info->isDemodulatingChart();
    m_demodChannel = 0;
    m_demodRow = 0;
}

// With the chart on and a demodulation frame kept, redraws at once from the kept bytes; otherwise
// the new selection shows with the next frame.
void Processing::slotsSelectDemodulatingChannel(int inChannel, int inPart)
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_demodChannel = inChannel;
    m_demodRow = inPart;
    if (m_isDemodulatingChart && m_haveDemodFrame)
        fUpdateDemodulatingChart();
}

bool Processing::formDemodulationImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    // rows is packets times rows per packet: for example, 4 packets of 8 rows and 64 channels give
    // 32 rows and 2048 samples, so 2-byte samples need 4096 bytes.
    const std::size_t rows = std::size_t(h.packNumPerFrame) * h.rowNumPerPack;
    const std::size_t channels = h.numPerRow;
    const std::size_t count = rows * channels;
    const int sampleBytes = VoDovuzidEVE::bytesPerSample(h.dataWidth);
    const std::size_t needed = count * std::size_t(std::max(sampleBytes, 1));
    // A negative sample size (an unknown data width) is refused here with the short-frame log,
    // before the empty case is checked.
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
    // The used marks are cleared before preprocessData writes the doubles and set again to the
    // count written.
    imageBuffers().doubleSamples.clearUsed();
    imageBuffers().byteSamples.clearUsed();
    imageBuffers().forwardImage.preprocessData(h, data, imageBuffers().doubleSamples.data());
    imageBuffers().doubleSamples.markUsed(count);
    const double* samples = imageBuffers().doubleSamples.data();
    uint8_t* bytes = imageBuffers().byteSamples.data();
    for (std::size_t i = 0; i < count; ++i) {
        // Floored and clamped: 3.7 gives 3, 300 gives 255, and negatives and NaN give 0.
        const double v = std::floor(scale * samples[i]);
        bytes[i] = v >= 255.0 ? 255 : (v > 0.0 ? uint8_t(v) : 0);
    }
    imageBuffers().byteSamples.markUsed(count);

    // The header and bytes are kept so that a selection change can redraw the chart without a new
    // frame. For data width 17, the raw samples are kept too: the chart reads each one as two
    // int16 values for the phase.
    m_demodHeader = h;
    m_haveDemodFrame = true;
    std::memcpy(m_demodBytes.data(), bytes, count);
    if (h.dataWidth == 17)
        std::memcpy(m_demodRaw.data(), data, count * 4);

    if (m_sumDemodulation)
        m_info->setSumPointValue(fStrongestChannel(bytes, int(rows), int(channels)));

    // The fan view returns here, so neither the chart nor the playback correction is applied to
    // it.
    if (m_settings.demodulation) {
        // The opening angle as the mask and the scale of this view read it.
        m_curImage = m_demodFan.render(bytes, int(rows), int(channels), float(VoDovuzidEVE::openingAngle(h)),
                                       selectedPalette());
        return true;
    }
    if (m_isDemodulatingChart)
        fUpdateDemodulatingChart();
    playbackCorrection(bytes, count, h);
    // Wraps the byte buffer as one column per channel and one row per sample; copy() detaches the
    // picture from the buffer, which the next frame overwrites.
    m_curImage = QImage(bytes, int(channels), int(rows), int(channels), QImage::Format_Indexed8).copy();
    return true;
}

// Picks the channel whose column sums highest over up to 100 samples, from the top for 200 rows or
// fewer, else from total/2. With 400 rows of 64 channels, start is 12800, so channel i sums rows
// 200 to 299. A tie keeps the lower channel, and an all-zero frame gives 0.
int Processing::fStrongestChannel(const uint8_t* bytes, int rows, int channels)
{
    if (rows <= 0 || channels <= 0)
        return 0;
    const std::size_t total = std::size_t(rows) * std::size_t(channels);
    const std::size_t start = rows <= 200 ? 0 : total / 2;
    int best = 0;
    uint64_t bestSum = 0;
    for (int i = 0; i < channels; ++i) {
        uint64_t sum = 0;
        for (std::size_t k = 0, at = start + std::size_t(i); k < 100 && at < total; ++k, at += std::size_t(channels))
            sum += bytes[at];
        if (sum > bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

void Processing::fUpdateDemodulatingChart()
{
    const packageInfo& h = m_demodHeader;
    const int rows = int(h.packNumPerFrame) * h.rowNumPerPack;
    const int channels = h.numPerRow;
    const int channel = m_demodChannel;
    const int row = m_demodRow;
    const uint8_t* bytes = m_demodBytes.data();

    // A selection outside the frame is never read: its series stay empty.
    QList<QPointF> strength;
    QList<QPointF> phase;
    QList<QPointF> contrast;
    if (channel >= 0 && channel < channels) {
        strength.reserve(rows);
        for (int i = 0; i < rows; ++i)
            strength.append(QPointF(i, bytes[std::size_t(i) * channels + channel]));
        if (h.dataWidth == 17) {
            phase.reserve(rows);
            for (int i = 0; i < rows; ++i) {
                const uint8_t* iq = m_demodRaw.data() + (std::size_t(i) * channels + channel) * 4;
                phase.append(QPointF(i, std::atan2(double(int16At(iq + 2)), double(int16At(iq)))));
            }
        }
    }
    if (row >= 0 && row < rows) {
        contrast.reserve(channels);
        const uint8_t* line = bytes + std::size_t(row) * channels;
        for (int j = 0; j < channels; ++j)
            contrast.append(QPointF(j, line[j]));
    }
    emit sigUpdateDemodulatingChart(strength, phase, contrast);
}

bool Processing::formDoaImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    // Four arrays of n floats: frequency bins, their strengths, angle bins,
    // their strengths.
    const std::size_t n = h.numPerRow;
    // For example, n = 256 needs 4096 bytes.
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
    uint8_t* waterfall = imageBuffers().byteSamples.data();
    // The rows kept from earlier frames move down by one (the ranges overlap, hence memmove) and
    // the last row is lost. Row 0 is rewritten below, so the history depends on byteSamples
    // keeping its contents between frames.
    std::memmove(waterfall + width, waterfall, (kWaterfallRows - 1) * width);
    const float freFactor = m_doaFreFactor;
    const float angleFactor = m_doaAngleFactor;
    // The extremes are seeded from bin 0, which exists because n is at least 1 here.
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
    imageBuffers().byteSamples.markUsed(kWaterfallRows * width);

    m_doaMinFre = minFre;
    m_doaMaxFre = maxFre;
    m_doaMinAngle = minAngle;
    m_doaMaxAngle = maxAngle;
    // The ranges go to InformationCenter through the connections made in connectDemodulation.
    emit sigDoaFre(minFre, maxFre);
    emit sigDoaAngle(minAngle, maxAngle);

    // Copied so that the picture does not share the buffer the next spectrum shifts.
    m_curImage = QImage(waterfall, int(width), kWaterfallRows, int(width), QImage::Format_Indexed8).copy();
    return true;
}
