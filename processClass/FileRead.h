#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "RecordingFile.h"
#include "WhileThread.h"

class InformationCenter;
class PacketRing;

// Playback: indexes a recording (RecordingIndex) and pushes
// its frames, one at a time, into the ring's writer side, as the data
// receiver does with live datagrams, paced by the recording's work cycle.
//
// Driven by InformationCenter's sigReadFile (file URL), sigStopReadFile,
// sigReadFileRate, sigPause and sigGotoFrame, or by openPlayback() and
// stopPlayback(); all of them run in the interface thread, the loop in a
// thread of its own. Reports sigTotalFrame (index of the last frame) once per
// file and sigCurFrame after every frame pushed. isReadingFile is true from a
// successful open until stopPlayback.
class FileRead : public QObject, public WhileThread
{
    Q_OBJECT
public:
    // Packets read from the file at a time; a longer frame is read in parts.
    static constexpr std::size_t kMaxFramePackets = 5000;

    FileRead(PacketRing* ring, InformationCenter* center, QObject* parent = nullptr);
    ~FileRead() override;

    // Stops a running playback, opens localPath and plays it from frame 0.
    // False, with a log line and a tip, when the file cannot be opened.
    bool openPlayback(const QString& localPath);
    // Stops the loop and closes the file; isReadingFile is false on return.
    void stopPlayback();
    bool isPlaying() const { return m_fd >= 0; }

    void run() override;

    // Pacing. Frames per second at rate 1 for a recording's work cycle w
    // (seconds): 1/w, at most 20 (no lower bound); 1 when w is not a
    // positive number. The delay saturates at a day.
    static float frameRateFor(float workCycle);
    // Milliseconds from one frame to the next: 1000 / frameRate x speedFactor,
    // truncated to whole milliseconds (the worker keeps the microseconds).
    static int frameDelayMs(float frameRate, float speedFactor);
    static std::chrono::microseconds frameDelay(float frameRate, float speedFactor);

    float speedFactor() const { return m_speedFactor.load(); }
    bool isPaused() const { return m_paused.load(); }
    int pendingFrame() const { return m_pendingFrame.load(); }
    // Frames of the open file once indexed, else 0.
    int frameCount() const { return m_frameCount.load(); }
    // Frames per second at rate 1 of the open file, once indexed.
    float frameRate() const { return m_frameRate.load(); }

private:
    void init();
    void onReadFile(const QString& inFileName);
    void onReadFileRate(double inRate);
    void onPause(bool inPauseOrNot);
    void onGotoFrame(int inFrame);

    void wakeWorker();
    // Worker: sleeps until `until`, a request or the stop, whichever comes first.
    void waitUntil(std::chrono::steady_clock::time_point until);
    void playFrame(int k);

    PacketRing* m_ring;
    InformationCenter* m_center;

    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], FreeDeleter> m_frameBuffer;

    int m_fd = -1; // opened and closed in the interface thread, read by the worker
    QString m_path;
    RecordingIndex m_index; // worker only

    std::atomic<float> m_speedFactor{1.0f};
    std::atomic<bool> m_paused{false};
    std::atomic<int> m_pendingFrame{-1};
    std::atomic<int> m_frameCount{0};
    std::atomic<float> m_frameRate{1.0f};

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_wakeRequested = false; // guarded by m_wakeMutex
};
