/*
 * Keeps a copy of the last demodulation frame under a mutex and derives the chart series from it.
 * takeFrame copies the header, the magnitude bytes and the optional 4-byte raw samples. When the
 * chart is open outside the fan view, it computes the series and emits them. A new selection
 * recomputes the series from the kept copy. Both emit only after the lock is released.
 */
#include "DemodulationChart.h"

#include <cmath>
#include <cstring>

using VoDovuzidEVE::packageInfo;

namespace {
int16_t int16At(const uint8_t* p)
{
    // Little-endian signed 16-bit value; the unsigned detour keeps the shift and the narrowing
    // well defined.
    return int16_t(uint16_t(p[0] | p[1] << 8));
}
} // namespace

DemodulationChart::DemodulationChart(QObject* parent) : QObject(parent) {}

void DemodulationChart::takeFrame(const packageInfo& h, const uint8_t* bytes, const uint8_t* raw, bool fanView)
{
    const int rows = int(h.packNumPerFrame) * h.rowNumPerPack;
    const int channels = h.numPerRow;
    const std::size_t count = std::size_t(rows) * std::size_t(channels);
    if (m_sum)
        emit sigSumPointValue(fStrongestChannel(bytes, rows, channels));
    Series s;
    bool emitChart = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_header = h;
        m_haveFrame = true;
        // count bytes, and count × 4 raw bytes, must fit in the kept buffers of kFrameBufferSize
        // bytes each.
        std::memcpy(m_bytes.data(), bytes, count);
        if (raw)
            std::memcpy(m_raw.data(), raw, count * 4);
        // The fan view has no chart.
        emitChart = m_chartOpen && !fanView;
        if (emitChart)
            s = series();
    }
    if (emitChart)
        emit sigUpdateDemodulatingChart(s.strength, s.phase, s.contrast);
}

void DemodulationChart::takeDoaBounds(float minFre, float maxFre, float minAngle, float maxAngle)
{
    emit sigDoaFre(minFre, maxFre);
    emit sigDoaAngle(minAngle, maxAngle);
}

void DemodulationChart::setChartOpen(bool open)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_chartOpen = open;
    m_channel = 0;
    m_row = 0;
}

void DemodulationChart::slotsSelectDemodulatingChannel(int inChannel, int inPart)
{
    Series s;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_channel = inChannel;
        m_row = inPart;
        // The selection is stored even when nothing is emitted, so the next frame's series use it.
        if (!m_chartOpen || !m_haveFrame)
            return;
        s = series();
    }
    emit sigUpdateDemodulatingChart(s.strength, s.phase, s.contrast);
}

int DemodulationChart::fStrongestChannel(const uint8_t* bytes, int rows, int channels)
{
    if (rows <= 0 || channels <= 0)
        return 0;
    const std::size_t total = std::size_t(rows) * std::size_t(channels);
    // Up to 200 rows the scan starts at row 0; beyond that it starts at element total/2, e.g. 400
    // rows × 64 channels start at row 200. Each channel sums at most 100 rows, fewer if the frame
    // ends first.
    const std::size_t start = rows <= 200 ? 0 : total / 2;
    int best = 0;
    uint64_t bestSum = 0;
    for (int i = 0; i < channels; ++i) {
        uint64_t sum = 0;
        for (std::size_t k = 0, at = start + std::size_t(i); k < 100 && at < total; ++k, at += std::size_t(channels))
            sum += bytes[at];
        // Strict > keeps the lowest channel on ties; an all-zero frame gives channel 0.
        if (sum > bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

DemodulationChart::Series DemodulationChart::series() const
{
    const packageInfo& h = m_header;
    const int rows = int(h.packNumPerFrame) * h.rowNumPerPack;
    const int channels = h.numPerRow;
    const int channel = m_channel;
    const int row = m_row;
    const uint8_t* bytes = m_bytes.data();

    // A selection outside the frame is never read: its series stay empty.
    Series s;
    QList<QPointF>& strength = s.strength;
    QList<QPointF>& phase = s.phase;
    QList<QPointF>& contrast = s.contrast;
    if (channel >= 0 && channel < channels) {
        strength.reserve(rows);
        for (int i = 0; i < rows; ++i)
            strength.append(QPointF(i, bytes[std::size_t(i) * channels + channel]));
        // Phase only when dataWidth is 17: each sample's 4 raw bytes give two int16 values, and
        // the phase is atan2(second, first) in radians.
        if (h.dataWidth == 17) {
            phase.reserve(rows);
            for (int i = 0; i < rows; ++i) {
                const uint8_t* iq = m_raw.data() + (std::size_t(i) * channels + channel) * 4;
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
    return s;
}
