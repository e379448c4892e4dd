#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RecordingFile.h"
#include "WhileThread.h"

class PacketRing;

// The recorder: takes packets from the ring's record cursor
// and writes whole frames to ".DB" files (layout in RecordingFile.h),
// continuing in name_1.DB, name_2.DB, ... after each file reaches the
// rollover size. Packets go to the file in runs of up to kMaxBatchPackets,
// one write each, straight from the ring's memory while the recorder keeps
// up, copied out first while it is far behind; the frame being collected is
// written as it arrives and cut off again if the recording ends before it is
// complete.
//
// Started by saveFile(file URL) or startRecording(path), stopped by
// stopRecording; both run in the interface thread, the loop in a thread of
// its own, asleep while the ring holds nothing for it. savingChanged(true)
// follows a successful open, savingChanged(false) the end of the recording
// with its file closed.
//
// A write that fails or falls short (disk full, I/O error, removed drive), or
// a continuation file that cannot be opened, ends the recording: the file is
// cut back to its last whole frame and closed, savingChanged(false) follows,
// and the operator gets a tip and the warning dialog with the file and the
// reason.
class FileSave : public QObject, public WhileThread
{
    Q_OBJECT
public:
    // Packets of one write (about 3 MB): large enough that the system calls
    // cost nothing next to the copy, small enough that the slots a write
    // holds in the ring are a small share of it.
    static constexpr std::size_t kMaxBatchPackets = 512;

    // rolloverBytes: size from which a file is closed after its current frame
    // (500 MiB; tests pass a small value).
    explicit FileSave(PacketRing* ring, QObject* parent = nullptr,
                      std::uint64_t rolloverBytes = RecordingFile::kRolloverBytes);
    ~FileSave() override;

    // Opens localPath (an existing file is overwritten) and starts recording.
    // False, with the reason logged and shown, when the file cannot be opened;
    // false, with a log line, while a recording runs already.
    bool startRecording(const QString& localPath);
    bool isRecording() const { return m_recording; }

    void run() override;

    // Figures of the last recording, complete once it has ended.
    struct Stats {
        std::uint64_t packetsTaken = 0;
        std::uint64_t packetsWritten = 0;
        // Taken packets that were copied out of the ring before their write
        // (the recorder was far behind, or records into a pipe or device).
        std::uint64_t packetsCopied = 0;
        // Packets that reached the ring during the recording but were
        // overwritten before the recorder took them (it fell a whole ring behind).
        std::uint64_t packetsLost = 0;
        std::uint64_t framesWritten = 0;
        std::uint64_t bytesWritten = 0;
        int filesOpened = 0;
        double threadCpuSeconds = 0; // CPU time of the recorder's thread
    };
    Stats stats() const { return m_stats; }

public slots:
    // The save dialog's file URL (or a local path).
    void saveFile(const QString& fileUrl);
    // Ends the recording: the packets already in the ring are taken, every
    // complete frame is written and the file closed when this returns.
    void stopRecording();

signals:
    void savingChanged(bool saving);
    // Bytes the recording has written: 0 at the start, a few times a second
    // while it runs (from the recorder's thread), the total at the end.
    void savedBytesChanged(double bytes);
    // A line for the operator's message area.
    void tip(const QString& text);
    // A failure the operator must acknowledge.
    void failureDialog(const QString& title, const QString& text);

private:
    bool openRecordFile(const std::string& path, QString* reason);

    // Worker side.
    bool drainRing(std::size_t limit);
    void countLost();
    bool writeBatch(std::size_t* taken);
    struct Frame;
    bool admit(Frame* frame, const std::uint8_t* packet, std::size_t before);
    bool takeBackRun();
    void commitWritten(std::size_t bytes);
    void reportSize();
    bool rollOver();
    bool lastFrameComplete() const;
    void finishFile();
    void cutBackToLastFrame();
    void fail(const QString& reason);

    // Interface thread, after the worker stopped on a failure.
    void onWorkerFailed(std::uint64_t session);
    void endRecording();
    void reportFailure(const QString& path, const QString& reason);

    PacketRing* m_ring;
    const std::uint64_t m_rolloverBytes;

    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    // A batch copied out of the ring.
    std::unique_ptr<std::uint8_t[], FreeDeleter> m_copyBuffer;

    // Set in the interface thread before the worker starts.
    bool m_recording = false;
    std::uint64_t m_session = 0;
    std::string m_firstPath;
    std::string m_recordPath;
    int m_fd = -1;
    bool m_fileCanBeCut = false; // a regular file: ftruncate works

    // Worker state. The frame being collected, its packets in the file after
    // m_bytesAtFrameEnd.
    struct Frame {
        bool open = false;
        std::uint32_t serial = 0;
        std::size_t packets = 0;
        // Header fields of its last packet: packet index, packets in the frame.
        std::uint16_t lastIndex = 0;
        std::uint16_t lastOf = 0;
    };
    Frame m_frame;
    // Frame ends inside the batch being written, as packet counts from its start.
    std::vector<std::size_t> m_batchFrameEnds;
    std::uint64_t m_bytesInFile = 0;
    std::uint64_t m_bytesAtFrameEnd = 0;
    int m_fileIndex = 0;
    bool m_failed = false;
    static constexpr std::chrono::milliseconds kSizeReportInterval{250};
    std::chrono::steady_clock::time_point m_lastSizeReport{};
    std::string m_failPath;
    QString m_failReason;
    Stats m_stats;
};
