#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "RecordingFile.h"
#include "WhileThread.h"

class PacketRing;

// Playback: indexes a recording (RecordingIndex) and pushes
// its frames, one at a time, into the ring's writer side, as the data
// receiver does with live datagrams, paced by the recording's work cycle.
//
// Driven by its slots readFile (file URL), stopPlayback, setRate, setPaused
// and gotoFrame, or by openPlayback(); all of them run in the interface
// thread, the loop in a thread of its own, asleep until the next frame is due
// or a request wakes it. Reports totalFrame (index of the last frame) once
// per file and curFrame after every frame pushed, both from the loop's
// thread. readingChanged(true) follows a successful open,
// readingChanged(false) the stop.
class FileRead : public QObject, public WhileThread
{
    Q_OBJECT
public:
    // Packets read from the file at a time; a longer frame is read in parts.
    static constexpr std::size_t kMaxFramePackets = 5000;

    explicit FileRead(PacketRing* ring, QObject* parent = nullptr);
    ~FileRead() override;

    // Stops a running playback, opens localPath and plays it from frame 0.
    // False, with a log line and a tip, when the file cannot be opened.
    bool openPlayback(const QString& localPath);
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

public slots:
    // The open dialog's file URL (or a local path).
    void readFile(const QString& fileUrl);
    // Stops the loop and closes the file; readingChanged(false) has been
    // emitted on return.
    void stopPlayback();
    // Playback speed: 2 plays twice as fast; not above 0 is refused.
    void setRate(double rate);
    void setPaused(bool paused);
    // Shows frame `frame` next; below 0 goes to the last frame, past the end
    // to the first.
    void gotoFrame(int frame);

signals:
    void readingChanged(bool reading);
    // A line for the operator's message area.
    void tip(const QString& text);
    // Index of the file's last frame as decimal text (0 for an empty file).
    void totalFrame(const QString& lastIndex);
    // Index of the frame just pushed, as decimal text.
    void curFrame(const QString& index);

private:
    void playFrame(int k);

    PacketRing* m_ring;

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
};
