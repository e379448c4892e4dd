#include "VideoFileWriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "Mp4Container.h"
#include "OrvLog.h"
#include "VideoWriterModule.h"
#include "videoio/VideoEncoder.h"

// 32-bit images are handed to OpenCV as their bytes: blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as B, G, R, A bytes");

// OpenCV's FFmpeg writer encodes even sizes only (it drops the last odd
// column or row), and copies every frame whose rows are not a multiple of 32
// bytes apart, or whose end lies within 32 bytes of a page boundary, into an
// aligned buffer of its own. The ring's frames are laid out so that it does
// not have to, and hold only what is encoded.
struct VideoFileWriter::Ring {
    static constexpr std::size_t kAlign = 32;
    static constexpr std::size_t kPage = 4096;

    // Every frame is filled whole before it is queued: the memory is not
    // cleared, and kept for the next file when it is large enough.
    void allocate(const QSize& size)
    {
        const int w = size.width() & ~1;
        const int h = size.height() & ~1;
        const std::size_t step = (std::size_t(w) * 3 + kAlign - 1) / kAlign * kAlign;
        const std::size_t bytes = step * std::size_t(h);
        const std::size_t need = bytes + kPage + 4 * kAlign;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (capacity < need)
                memory[i].reset(new uchar[need]);
            contents[i] = 0;
            auto start = reinterpret_cast<std::uintptr_t>(memory[i].get());
            start = (start + kAlign - 1) / kAlign * kAlign;
            const auto page = [](std::uintptr_t a) { return a / kPage; };
            if (page(start + bytes - kAlign) != page(start + bytes + kAlign))
                start += 2 * kAlign;
            frames[i] = cv::Mat(h, w, CV_8UC3, reinterpret_cast<void*>(start), step);
        }
        capacity = std::max(capacity, need);
    }

    std::array<std::unique_ptr<uchar[]>, kQueuedFrames> memory;
    std::size_t capacity = 0;
    std::array<cv::Mat, kQueuedFrames> frames;
    // What each frame's pixels show, for the caller that fills it (BgrFrame::contents).
    std::array<uint64_t, kQueuedFrames> contents{};
};

VideoFileWriter::VideoFileWriter() : m_ring(std::make_unique<Ring>()) {}

VideoFileWriter::~VideoFileWriter()
{
    discard();
}

bool VideoFileWriter::workCycleHasRate(float workCycle)
{
    // A work cycle below about 3e-39 s has no single-precision reciprocal.
    return workCycle > 0.f && std::isfinite(workCycle) && std::isfinite(1.f / workCycle);
}

double VideoFileWriter::rateForWorkCycle(float workCycle)
{
    return workCycleHasRate(workCycle) ? double(1.f / workCycle) : 10.0;
}

QImage VideoFileWriter::fitIntoFrame(const QImage& image, const QSize& frame)
{
    const double W = frame.width();
    const double H = frame.height();
    const double w = image.width();
    const double h = image.height();
    if (image.isNull() || frame.isEmpty())
        return QImage();
    const QImage scaled = W / H > w / h ? image.scaledToHeight(frame.height(), Qt::FastTransformation)
                                        : image.scaledToWidth(frame.width(), Qt::FastTransformation);
    // Parts of the rectangle outside the scaled image come out black.
    const QImage opaque = scaled.convertToFormat(QImage::Format_RGB32);
    return opaque.copy(int((opaque.width() - W) / 2), int((opaque.height() - H) / 2), frame.width(),
                       frame.height());
}

namespace {

int fourccOf(VideoFileWriter::Codec codec)
{
    return codec == VideoFileWriter::Codec::H264 ? VideoEncoder::fourcc('a', 'v', 'c', '1')
                                                 : VideoEncoder::fourcc('m', 'p', '4', 'v');
}

// One black frame into a small file of the codec: an encoder that is
// missing, or present but unusable, fails here.
bool encodes(VideoFileWriter::Codec codec)
{
    constexpr int kSide = 64;
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe.mp4"));
    const std::unique_ptr<VideoEncoder> encoder = VideoWriterModule::createEncoder();
    if (!encoder || !encoder->open(QFile::encodeName(path).toStdString(), fourccOf(codec), 10, kSide, kSide))
        return false;
    encoder->write(cv::Mat(kSide, kSide, CV_8UC3, cv::Scalar(0, 0, 0)));
    encoder->release();
    return QFileInfo(path).size() > 0;
}

} // namespace

bool VideoFileWriter::isAvailable(Codec codec, QString* why)
{
    if (!VideoWriterModule::load(why))
        return false;
    if (codec == Codec::Mpeg4Part2)
        return true;
    static const bool h264 = encodes(Codec::H264);
    if (!h264 && why)
        *why = QStringLiteral("FFmpeg has no usable H.264 encoder (libx264)");
    return h264;
}

bool VideoFileWriter::open(const QString& path, double fps, const QSize& size, QString* error)
{
    discard();
    // The encoder's search for a time base never ends for an infinite rate.
    if (size.isEmpty() || !(fps > 0) || !std::isfinite(fps))
        return false;
    std::unique_ptr<VideoEncoder> encoder = VideoWriterModule::createEncoder(error);
    if (!encoder)
        return false;
    PendingOutput output(path, QStringLiteral(".part.mp4"));
    // MPEG-4 part 2 takes no time base finer than 1/65535 s, so that a rate
    // such as 66.667 does not open; fewer decimals do.
    std::vector<double> rates{fps};
    for (double scale : {100.0, 10.0, 1.0}) {
        const double rounded = std::round(fps * scale) / scale;
        if (rounded > 0 && rounded != rates.back())
            rates.push_back(rounded);
    }
    const std::string tempPath = QFile::encodeName(output.tempPath()).toStdString();
    for (double rate : rates) {
        if (!encoder->open(tempPath, fourccOf(m_codec), rate, size.width(), size.height())) {
            QFile::remove(output.tempPath());
            continue;
        }
        m_writer = std::move(encoder);
        if (rate != fps)
            qCDebug(lcExport).noquote() << "帧率" << fps << "无法编码，改用" << rate;
        m_output = std::move(output);
        m_size = size;
        m_rate = rate;
        m_frames = 0;
        m_closing = false;
        m_next = 0;
        m_queued = 0;
        m_queueStats = QueueStats{};
        m_ring->allocate(size);
        m_encoder = std::thread(&VideoFileWriter::encode, this);
        return true;
    }
    return false;
}

bool VideoFileWriter::isOpen() const
{
    return m_writer != nullptr;
}

void VideoFileWriter::write(const QImage& image)
{
    if (!m_writer || image.isNull())
        return;
    QImage fitted = image.size() == m_size ? image : fitIntoFrame(image, m_size);
    // Alpha is dropped: a premultiplied pixel shows as over black.
    const QImage::Format f = fitted.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        fitted = fitted.convertToFormat(QImage::Format_RGB32);
    const BgrFrame frame = nextFrame();
    const cv::Mat bgra(frame.size.height(), frame.size.width(), CV_8UC4, const_cast<uchar*>(fitted.constBits()),
                       std::size_t(fitted.bytesPerLine()));
    cv::Mat out(frame.size.height(), frame.size.width(), CV_8UC3, frame.bits, frame.stride);
    cv::cvtColor(bgra, out, cv::COLOR_BGRA2BGR);
    *frame.contents = 0;
    queueFrame();
}

namespace {

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

VideoFileWriter::QueueStats VideoFileWriter::queueStats() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queueStats;
}

BgrFrame VideoFileWriter::nextFrame()
{
    std::size_t slot = 0;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_queued == kQueuedFrames) {
            const auto t0 = std::chrono::steady_clock::now();
            m_changed.wait(lock, [this] { return m_queued < kQueuedFrames; });
            ++m_queueStats.callerWaits;
            m_queueStats.callerWaitSeconds += secondsSince(t0);
        }
        slot = (m_next + m_queued) % kQueuedFrames;
    }
    // The slot is the caller's until it is counted as queued: the encoder
    // reads only queued slots.
    cv::Mat& out = m_ring->frames[slot];
    return BgrFrame{out.data, out.step, QSize(out.cols, out.rows), &m_ring->contents[slot]};
}

void VideoFileWriter::queueFrame()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_queued;
    ++m_frames;
    m_changed.notify_all();
}

void VideoFileWriter::encode()
{
    for (;;) {
        std::size_t slot = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_queued == 0 && !m_closing) {
                const auto t0 = std::chrono::steady_clock::now();
                m_changed.wait(lock, [this] { return m_queued > 0 || m_closing; });
                if (m_queued > 0) {
                    ++m_queueStats.encoderWaits;
                    m_queueStats.encoderWaitSeconds += secondsSince(t0);
                }
            }
            if (m_queued == 0) {
                m_queueStats.encoderCpuSeconds = threadCpuSeconds();
                return;
            }
            slot = m_next;
        }
        // The slot stays queued while it is encoded, so that the caller
        // does not write into it.
        m_writer->write(m_ring->frames[slot]);
        std::lock_guard<std::mutex> lock(m_lock);
        m_next = (m_next + 1) % kQueuedFrames;
        --m_queued;
        m_changed.notify_all();
    }
}

void VideoFileWriter::close()
{
    if (!m_writer)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
        m_changed.notify_all();
    }
    m_encoder.join();
    m_writer->release();
    m_writer.reset();
}

bool VideoFileWriter::finish(QString* error)
{
    if (!m_writer)
        return false;
    close();
    const QString why = checkWritten();
    if (!why.isEmpty()) {
        qCWarning(lcExport).noquote() << "视频文件写入失败：" << m_output.finalPath() << why;
        if (error)
            *error = why;
        m_output.discard();
        return false;
    }
    if (!m_output.commit(error)) {
        if (error)
            error->prepend(QStringLiteral("cannot rename the video: "));
        return false;
    }
    return true;
}

QString VideoFileWriter::checkWritten() const
{
    // OpenCV's writer reports no failed write or close (a full disk, an I/O
    // error): the file's boxes are read back, and the movie box, written
    // last, must describe every frame inside the media data. (Opening the
    // file with OpenCV's reader to count its frames checked the same and
    // cost more than encoding a dozen frames: it probes the stream by
    // decoding.)
    const QString temp = m_output.tempPath();
    const QString name = QFileInfo(m_output.finalPath()).fileName();
    if (QFileInfo(temp).size() <= 0)
        return QStringLiteral("nothing of %1 was written (disk full or write error)").arg(name);
    const Mp4Container::Summary video = Mp4Container::read(QFile::encodeName(temp).toStdString());
    if (!video.whole) {
        qCDebug(lcExport).noquote() << "视频文件不完整：" << temp << QString::fromStdString(video.problem);
        return QStringLiteral("%1 is incomplete or unreadable (disk full or write error)").arg(name);
    }
    if (video.videoFrames != m_frames)
        return QStringLiteral("%1 holds %2 of %3 frames (disk full or write error)")
            .arg(name)
            .arg(video.videoFrames)
            .arg(m_frames);
    return QString();
}

void VideoFileWriter::discard()
{
    if (m_writer) {
        // What is queued is not worth encoding; the frame being encoded
        // is finished first.
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queued = std::min<std::size_t>(m_queued, 1);
        }
        close();
    }
    m_output.discard();
}
