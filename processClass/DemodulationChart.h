#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "ZeroedBuffer.h"
#include "packageInfo.h"

// The readouts of demodulation and direction-of-arrival frames: the
// strongest channel, the chart series of the selected channel and row of the
// last demodulation frame, and the bounds of the direction-of-arrival axes.
// Frames arrive on the frame worker's thread, the selection on the
// interface's; the series are computed on whichever thread changed them.
class DemodulationChart : public QObject
{
    Q_OBJECT

public:
    explicit DemodulationChart(QObject* parent = nullptr);

    // A demodulation frame (see FrameFormer::DemodulationSink).
    void takeFrame(const VoDovuzidEVE::packageInfo& header, const uint8_t* bytes, const uint8_t* raw, bool fanView);
    // Bounds of the latest direction-of-arrival frame.
    void takeDoaBounds(float minFre, float maxFre, float minAngle, float maxAngle);

    void setSumEnabled(bool on) { m_sum = on; }

    // The first channel with the largest sum over 100 rows (FrameFormer).
    static int fStrongestChannel(const uint8_t* bytes, int rows, int channels);

public Q_SLOTS:
    // The chart window opened or closed: the selection starts over.
    void setChartOpen(bool open);
    void slotsSelectDemodulatingChannel(int inChannel, int inPart);

Q_SIGNALS:
    void sigSumPointValue(int channel);
    void sigDoaFre(float minFre, float maxFre);
    void sigDoaAngle(float minAngle, float maxAngle);
    void sigUpdateDemodulatingChart(QList<QPointF> a_strengthData, QList<QPointF> a_phaseData,
                                    QList<QPointF> a_contrastData);

private:
    struct Series {
        QList<QPointF> strength, phase, contrast;
    };
    // The series of the kept frame for the selection; m_lock held.
    Series series() const;

    std::atomic<bool> m_sum{true};
    mutable std::mutex m_lock;
    bool m_chartOpen = false;
    int m_channel = 0;
    int m_row = 0;
    // The last demodulation frame, kept for the chart when the selection
    // changes between frames (the frame buffers belong to the worker).
    bool m_haveFrame = false;
    VoDovuzidEVE::packageInfo m_header;
    ZeroedBuffer<uint8_t> m_bytes{VoDovuzidEVE::kFrameBufferSize};
    ZeroedBuffer<uint8_t> m_raw{VoDovuzidEVE::kFrameBufferSize};
};
