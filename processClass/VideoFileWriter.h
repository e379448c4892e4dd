#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "BgrFrame.h"
#include "ExportFile.h"

class VideoEncoder;

// One MP4 file (MPEG-4 part 2, code "mp4v", or H.264, "avc1") written through OpenCV's video
// writer, for the recording-to-video conversion and the window recording.
// The writer is reached through its module, loaded by the first open() or
// isAvailable() of the process (VideoWriterModule); without the module
// both fail with the reason.
// It covers what that writer does silently: a frame rate it cannot encode
// makes it fail to open (the nearest rate it takes is used instead); a frame
// of another size than it was opened with is dropped (every image is fitted
// to the opened size); a failed write or close goes unreported (the closed
// file's boxes are read back before it counts, see Mp4Container). The file is written under a temporary name
// and renamed when finished, so that an unfinished video never looks whole.
// Frames are encoded in a thread of the writer's own, a few frames behind
// the caller, so that forming the next frame overlaps encoding this one.
// The frames queued for it are a ring of BGR frames allocated at open(): the
// caller composes straight into a free one (nextFrame, queueFrame) or has an
// image converted into it (write), so that no frame is allocated or
// converted twice.
class VideoFileWriter
{
public:
    // MPEG-4 part 2 opens everywhere; H.264 plays in browsers and on phones
    // but needs an H.264 encoder in FFmpeg (libx264).
    enum class Codec { Mpeg4Part2, H264 };

    VideoFileWriter();
    ~VideoFileWriter();
    VideoFileWriter(const VideoFileWriter&) = delete;
    VideoFileWriter& operator=(const VideoFileWriter&) = delete;

    // Whether OpenCV's FFmpeg back end encodes `codec` on this machine; if
    // not, the reason in *why. Loads the video writer module; H.264 is tried
    // once on a small temporary file, then remembered. Not for the interface
    // thread: the first call may take a second.
    static bool isAvailable(Codec codec, QString* why = nullptr);
    // The codec of the next open() (MPEG-4 part 2 until set).
    void setCodec(Codec codec) { m_codec = codec; }
    Codec codec() const { return m_codec; }

    // Frames per second of a recording: 1 / workCycle in single precision;
    // 10 when the work cycle has no such rate (workCycleHasRate).
    static double rateForWorkCycle(float workCycle);
    // False when the work cycle is not a positive number or 1 / workCycle is
    // not a finite one.
    static bool workCycleHasRate(float workCycle);

    // The image scaled (fast, keeping its aspect ratio) to fit into a frame
    // of `frame` and centred on it, with black bars on two sides.
    static QImage fitIntoFrame(const QImage& image, const QSize& frame);

    // Opens `path` for frames of `size` at `fps`, or at the nearest rate
    // the writer accepts (logged). False when no rate opens at this size, or,
    // with the reason in *error, when the video writer module cannot be loaded.
    bool open(const QString& path, double fps, const QSize& size, QString* error = nullptr);
    bool isOpen() const;
    QSize frameSize() const { return m_size; }
    double rate() const { return m_rate; }
    const QString& path() const { return m_output.finalPath(); }
    int64_t framesWritten() const { return m_frames; }

    // Appends one image (any format), fitted into the frame size when its
    // size differs, and queues it for encoding (waits while kQueuedFrames
    // are queued). The image is not referenced once this returns.
    void write(const QImage& image);

    // The next free frame of the queue, for the caller to fill in place:
    // frameSize() made even (the encoder's size), zeros or an older frame's
    // pixels until filled. Waits while kQueuedFrames are queued. Only while
    // open, and each followed by queueFrame() before the next.
    BgrFrame nextFrame();
    // Appends the frame nextFrame() gave and queues it for encoding.
    void queueFrame();

    // Closes the file and, once it reads back whole with every frame
    // written, gives it its final name; otherwise removes it. False with the
    // reason.
    bool finish(QString* error = nullptr);
    // Closes and removes the unfinished file.
    void discard();

    // How the queue between the caller and the encoder thread went for the
    // file open or last closed: the waits of the encoder for a frame (it
    // had nothing to encode: the caller was slower) and of the caller for a
    // free frame (the queue was full: the encoder was slower). The
    // encoder's wait for the very first frame counts as well.
    struct QueueStats {
        int64_t encoderWaits = 0;
        double encoderWaitSeconds = 0;
        int64_t callerWaits = 0;
        double callerWaitSeconds = 0;
        // CPU time of the encoder thread (the encoding and the container),
        // once the file is closed.
        double encoderCpuSeconds = 0;
    };
    QueueStats queueStats() const;

private:
    static constexpr std::size_t kQueuedFrames = 3;

    // Why the closed temporary file is not the whole video, or empty.
    QString checkWritten() const;
    void encode();
    // Encodes what is queued, ends the encoder thread and closes the file.
    void close();

    std::unique_ptr<VideoEncoder> m_writer;
    std::thread m_encoder;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    // BGR frames for the encoder: m_queued of them from m_next on, in order.
    struct Ring;
    std::unique_ptr<Ring> m_ring;
    std::size_t m_next = 0;   // guarded by m_lock
    std::size_t m_queued = 0; // guarded by m_lock
    bool m_closing = false;   // guarded by m_lock
    QueueStats m_queueStats;  // guarded by m_lock
    PendingOutput m_output;
    QSize m_size;
    double m_rate = 0;
    int64_t m_frames = 0;
    Codec m_codec = Codec::Mpeg4Part2;
};
