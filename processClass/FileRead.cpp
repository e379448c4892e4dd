#include "FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "FileUrl.h"
#include "OrvLog.h"
#include "PacketRing.h"

namespace {

constexpr std::size_t kPacketSize = RecordingFile::kPacketSize;
constexpr float kMaxFrameRate = 20.0f;
// The rate of a recording without a usable work cycle.
constexpr float kDefaultFrameRate = 1.0f;
// The longest pause between frames: long enough for any work cycle a head
// uses, short enough that a deadline never overflows the clock.
constexpr double kMaxFrameDelayUs = 24.0 * 3600.0 * 1e6;
// The longest sleep while paused or with nothing to play; every request
// wakes the loop sooner.
constexpr std::chrono::seconds kIdleWait{60};

// Reads up to size bytes at offset; returns the bytes read (short at the end
// of the file or on an error, which is logged).
std::size_t readAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            qCWarning(lcPlayback).noquote() << "读取回放文件失败" << std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

} // namespace

void FileRead::FreeDeleter::operator()(std::uint8_t* p) const
{
    std::free(p);
}

FileRead::FileRead(PacketRing* ring, QObject* parent)
    : QObject(parent)
    , m_ring(ring)
    , m_frameBuffer(static_cast<std::uint8_t*>(std::calloc(kMaxFramePackets, kPacketSize)))
{
    setThreadName("playback");
    if (!m_frameBuffer)
        throw std::bad_alloc();
}

FileRead::~FileRead()
{
    stopAndJoin();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        emit readingChanged(false);
    }
}

float FileRead::frameRateFor(float workCycle)
{
    if (!(workCycle > 0) || !std::isfinite(workCycle))
        return kDefaultFrameRate;
    // A recording made at one frame every 2 s plays at one frame every 2 s.
    const float rate = float(1.0 / double(workCycle));
    return std::min(rate, kMaxFrameRate);
}

int FileRead::frameDelayMs(float frameRate, float speedFactor)
{
    const float period = float(1000.0 / double(frameRate));
    return int(std::min(double(period * speedFactor), kMaxFrameDelayUs / 1000.0));
}

std::chrono::microseconds FileRead::frameDelay(float frameRate, float speedFactor)
{
    const double us = 1.0e6 / double(frameRate) * double(speedFactor);
    return std::chrono::microseconds(std::llround(std::min(us, kMaxFrameDelayUs)));
}

void FileRead::readFile(const QString& fileUrl)
{
    const QString path = localPathFromFileUrl(fileUrl);
    qCDebug(lcPlayback).noquote() << "读取的文件名：" << path;
    if (!openPlayback(path))
        qCWarning(lcPlayback).noquote() << "打开文件失败" << Q_FUNC_INFO;
}

bool FileRead::openPlayback(const QString& localPath)
{
    // A new file replaces the one playing.
    if (m_fd >= 0)
        stopPlayback();
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcPlayback).noquote() << "打开文件失败" << localPath << reason;
        emit tip(tr("打开文件失败：") + localPath + QStringLiteral(" (") + reason + QStringLiteral(")"));
        return false;
    }
    m_fd = fd;
    m_path = localPath;
    m_frameCount = 0;
    m_pendingFrame = -1;
    emit readingChanged(true);
    emit tip(tr("回放数据：") + localPath);
    start();
    return true;
}

void FileRead::stopPlayback()
{
    if (m_fd < 0)
        return;
    qCDebug(lcPlayback).noquote() << "关闭回放的文件指针";
    stopAndJoin();
    ::close(m_fd);
    m_fd = -1;
    m_frameCount = 0;
    emit readingChanged(false);
    emit tip(tr("结束回放"));
}

void FileRead::setRate(double rate)
{
    if (!(rate > 0)) {
        qCWarning(lcPlayback).noquote() << "回放倍速无效：" << rate;
        return;
    }
    m_speedFactor = float(1.0 / rate);
    wake();
}

void FileRead::setPaused(bool paused)
{
    m_paused = paused;
    wake();
}

void FileRead::gotoFrame(int inFrame)
{
    const int n = m_frameCount.load();
    int frame = inFrame;
    if (inFrame < 0) {
        frame = n - 1;
        qCDebug(lcPlayback).noquote() << "回放小于0" << inFrame;
    } else if (inFrame >= n) {
        frame = 0;
        qCDebug(lcPlayback).noquote() << "回放大于总帧数" << inFrame;
    }
    qCDebug(lcPlayback).noquote().nospace() << "总帧数：" << n << " 回放特定帧：" << inFrame;
    if (frame >= 0 && frame < n) {
        m_pendingFrame = frame;
        wake();
    }
}

void FileRead::run()
{
    using Clock = std::chrono::steady_clock;
    std::string error;
    if (!m_index.scan(m_fd, &error))
        qCWarning(lcPlayback).noquote() << "读取回放文件失败" << QString::fromStdString(error);
    const int n = int(std::min<std::size_t>(m_index.frameCount(), std::size_t(INT32_MAX)));
    const float rate = m_index.wholePackets() > 0 ? frameRateFor(m_index.firstWorkCycle()) : kDefaultFrameRate;
    m_frameRate = rate;
    m_frameCount = n;
    if (m_index.trailingBytes() > 0)
        qCDebug(lcPlayback).noquote() << "回放文件末尾有不完整的包，字节数：" << m_index.trailingBytes();
    // The slider runs from 0 to the index of the last frame.
    emit totalFrame(QString::number(n > 0 ? n - 1 : 0));
    if (n == 0) {
        emit tip(tr("回放文件中没有完整的帧：") + m_path);
        while (m_running)
            sleepUntil(Clock::now() + kIdleWait);
        return;
    }

    int current = 0;
    // Paused from the start: the first frame is shown so that the picture is there.
    if (m_paused)
        playFrame(0);
    Clock::time_point due = Clock::now();
    while (m_running) {
        const int pending = m_pendingFrame.exchange(-1);
        if (pending >= 0 && pending < n) {
            // Shown now; the playback goes on from there, with this frame again.
            current = pending;
            playFrame(current);
            due = Clock::now() + frameDelay(rate, m_speedFactor);
            continue;
        }
        if (m_paused) {
            sleepUntil(Clock::now() + kIdleWait);
            due = Clock::now();
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now < due) {
            sleepUntil(due);
            continue;
        }
        if (current >= n)
            current = 0; // from the start again
        playFrame(current);
        ++current;
        const auto delay = frameDelay(rate, m_speedFactor);
        // Keeps the cadence; after a long stall it starts afresh rather than catching up.
        due = (due + delay < now) ? now + delay : due + delay;
    }
}

void FileRead::playFrame(int k)
{
    const RecordingFrame& frame = m_index.frames()[std::size_t(k)];
    std::uint64_t offset = frame.offset;
    std::size_t remaining = frame.packetCount;
    while (remaining > 0) {
        const std::size_t packets = std::min(remaining, kMaxFramePackets);
        const std::size_t bytes = packets * kPacketSize;
        const std::size_t got = readAt(m_fd, m_frameBuffer.get(), bytes, offset) / kPacketSize;
        for (std::size_t i = 0; i < got; ++i)
            m_ring->push(m_frameBuffer.get() + i * kPacketSize, kPacketSize);
        if (got < packets)
            break;
        remaining -= packets;
        offset += bytes;
    }
    emit curFrame(QString::number(k));
}
