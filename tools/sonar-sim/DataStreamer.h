#pragma once

#include "HeadSettings.h"
#include "SimOptions.h"

#include <packageInfo.h>

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

class ReplaySource;
class SceneGenerator;

// Streams one frame per work cycle to the destination the command channel
// set, cut into datagrams by the placement rules and paced evenly over the
// cycle. Runs its own thread with its own socket; settings arrive as copies.
class DataStreamer : public QObject {
    Q_OBJECT
public:
    struct Stats {
        uint64_t frames = 0, packets = 0, dropped = 0, duplicated = 0, reordered = 0,
                 corrupted = 0, sendErrors = 0, lateFrames = 0, flooded = 0;
        int64_t maxLateUs = 0;
    };

    explicit DataStreamer(const SimOptions& options, QObject* parent = nullptr);
    ~DataStreamer() override;

    // Opens the socket and starts the thread; false when the socket or the
    // replay file cannot be opened.
    bool start();
    void stop();
    void updateSettings(const HeadSettings& settings);
    Stats stats() const;

signals:
    // The frame limit was reached, or a replay that does not loop ended.
    void finished();

private:
    using Clock = std::chrono::steady_clock;

    void run();
    bool waitUntil(Clock::time_point t);
    void sendFrame(const HeadSettings& s, Clock::time_point start, double period);
    void sendReplayFrame(int packets, Clock::time_point start, double period);
    void emitPacket(uint8_t* datagram, std::size_t length, int index, bool last);
    void transmit(const uint8_t* datagram, std::size_t length);
    void applyEnvironment(VoDovuzidEVE::packageInfo& h, const HeadSettings& s, double t);
    void pace(Clock::time_point due);
    void flood();

    const SimOptions& m_options;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    HeadSettings m_pending;
    bool m_dirty = false;
    Stats m_stats;

    // Owned by the streaming thread
    int m_socket = -1;
    // The stream's first frame is logged with the wall times of its first
    // and last datagrams: a benchmark measures the first frame from them.
    bool m_firstOfStream = false;
    HeadSettings m_settings;
    SceneGenerator* m_scene = nullptr;
    ReplaySource* m_replay = nullptr;
    std::vector<uint8_t> m_datagram;
    std::vector<uint8_t> m_held;
    std::size_t m_heldLength = 0;
    std::vector<uint8_t> m_replaySlots;
    std::mt19937 m_faultRng;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
    Clock::time_point m_epoch;
    uint32_t m_zeroCount = 0;
    float m_pressureOffset = 0;
};
