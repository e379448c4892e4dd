#include "FileSave.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "FileUrl.h"
#include "OrvLog.h"
#include "PacketRing.h"

namespace {

constexpr std::size_t kPacketSize = RecordingFile::kPacketSize;
// The longest sleep of an idle recorder; a packet or the stop ends it sooner.
constexpr std::chrono::milliseconds kIdleWait{1000};

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Writes all of [data, data + size) or reports why not.
bool writeAll(int fd, const uint8_t* data, std::size_t size, QString* reason)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n == 0) {
            *reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

void FileSave::FreeDeleter::operator()(std::uint8_t* p) const
{
    std::free(p);
}

FileSave::FileSave(PacketRing* ring, QObject* parent, std::uint64_t rolloverBytes)
    : QObject(parent)
    , m_ring(ring)
    , m_rolloverBytes(rolloverBytes)
    // Pages are mapped as the first frames touch them.
    , m_frameBuffer(static_cast<std::uint8_t*>(std::calloc(kMaxFramePackets, kPacketSize)))
{
    setThreadName("recorder");
    if (!m_frameBuffer)
        throw std::bad_alloc();
}

FileSave::~FileSave()
{
    stopAndJoin();
    if (m_recording)
        emit savingChanged(false);
}

void FileSave::saveFile(const QString& fileUrl)
{
    if (!startRecording(localPathFromFileUrl(fileUrl)))
        qCWarning(lcRecording).noquote() << "保存文件失败" << Q_FUNC_INFO;
}

bool FileSave::openRecordFile(const std::string& path, QString* reason)
{
    m_recordPath = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcRecording).noquote() << "保存文件失败" << QFile::decodeName(path.c_str()) << *reason;
        return false;
    }
    m_fd = fd;
    return true;
}

bool FileSave::startRecording(const QString& localPath)
{
    if (m_recording) {
        qCWarning(lcRecording).noquote() << "正在保存文件，拒绝新的保存请求：" << localPath;
        return false;
    }
    QString reason;
    const std::string path = QFile::encodeName(localPath).toStdString();
    if (localPath.isEmpty() || !openRecordFile(path, &reason)) {
        if (localPath.isEmpty())
            reason = QString::fromLocal8Bit(std::strerror(ENOENT));
        reportFailure(localPath, reason);
        return false;
    }
    stopAndJoin(); // a loop that ended by itself is joined before the next one starts
    m_firstPath = path;
    m_recording = true;
    ++m_session;
    emit savedBytesChanged(0);
    emit savingChanged(true);
    emit tip(tr("保存数据：") + QFileInfo(localPath).absoluteFilePath());
    qCDebug(lcRecording).noquote() << "保存文件" << localPath;
    // Nothing older than the start is recorded: the first packet is the next
    // one written to the ring.
    m_ring->recordResync();
    start();
    return true;
}

void FileSave::stopRecording()
{
    if (m_recording)
        endRecording();
    else
        stopAndJoin();
}

void FileSave::endRecording()
{
    stopAndJoin();
    m_recording = false;
    emit savedBytesChanged(double(m_stats.bytesWritten));
    emit savingChanged(false);
    // The first file names the recording; continuation files lie beside it.
    const QString file = QFileInfo(QFile::decodeName(m_firstPath.c_str())).absoluteFilePath();
    if (m_failed)
        reportFailure(QFile::decodeName(m_failPath.c_str()), m_failReason);
    else if (m_stats.packetsLost > 0)
        emit tip(tr("保存数据完成：%1，丢失数据包：%2").arg(file).arg(m_stats.packetsLost));
    else
        emit tip(tr("保存数据完成：%1").arg(file));
}

void FileSave::run()
{
    const double cpu0 = threadCpuSeconds();
    m_stats = Stats{};
    m_lastSizeReport = {};
    m_stats.filesOpened = 1;
    m_fileIndex = 0;
    m_bytesInFile = 0;
    m_bytesAtFrameEnd = 0;
    m_framePacketCount = 0;
    m_frameTotalPackets = 0;
    m_frameOpen = false;
    m_frameSpilled = false;
    m_failed = false;

    while (m_running) {
        // Every pending packet is taken before the loop sleeps: a head at
        // full rate sends ~16 packets a millisecond.
        if (!drainRing(PacketRing::kSlotCount))
            break;
        countLost();
        if (!m_ring->recordHasData())
            m_ring->waitRecordData(kIdleWait);
    }
    if (!m_failed) {
        // Packets that arrived before the stop still belong to the recording.
        if (drainRing(PacketRing::kSlotCount))
            finishFile();
    }
    countLost();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_stats.threadCpuSeconds = threadCpuSeconds() - cpu0;
}

// The packets the ring's writer overwrote before the recorder took them: the
// recording is missing them, which the log and the final tip say.
void FileSave::countLost()
{
    const std::uint64_t lost = m_ring->recordTakeLost();
    if (lost == 0)
        return;
    m_stats.packetsLost += lost;
    ORV_LOG_REPEATED(lcRecording, QtWarningMsg,
                     QStringLiteral("保存跟不上接收，丢失数据包：%1（本次保存共丢失 %2）").arg(lost).arg(m_stats.packetsLost));
}

bool FileSave::drainRing(std::size_t limit)
{
    for (std::size_t n = 0; n < limit && m_ring->recordHasData(); ++n)
        if (!takePacket())
            return false;
    return true;
}

bool FileSave::takePacket()
{
    if (m_framePacketCount == kMaxFramePackets) {
        // A frame longer than the buffer: its first part goes to the file now.
        if (!writePackets(m_framePacketCount))
            return false;
        m_framePacketCount = 0;
        m_frameSpilled = true;
    }
    uint8_t* slot = m_frameBuffer.get() + m_framePacketCount * kPacketSize;
    m_ring->recordTake(slot);
    ++m_stats.packetsTaken;
    const uint32_t serial = RecordingFile::frameSerialOf(slot);
    if (m_frameOpen && serial != m_frameSerial) {
        // This packet starts the next frame: the collected one is complete.
        if (!writePackets(m_framePacketCount))
            return false;
        frameEnded();
        if (m_bytesInFile >= m_rolloverBytes && !rollOver())
            return false;
        if (m_framePacketCount > 0)
            std::memcpy(m_frameBuffer.get(), slot, kPacketSize);
        m_framePacketCount = 0;
    }
    m_frameOpen = true;
    m_frameSerial = serial;
    ++m_framePacketCount;
    ++m_frameTotalPackets;
    return true;
}

bool FileSave::writePackets(std::size_t count)
{
    if (count == 0)
        return true;
    const std::size_t bytes = count * kPacketSize;
    QString reason;
    if (!writeAll(m_fd, m_frameBuffer.get(), bytes, &reason)) {
        fail(reason);
        return false;
    }
    m_bytesInFile += bytes;
    m_stats.bytesWritten += bytes;
    m_stats.packetsWritten += count;
    return true;
}

void FileSave::frameEnded()
{
    // The size shown on the picture while recording; a few reports a second.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastSizeReport >= kSizeReportInterval) {
        m_lastSizeReport = now;
        emit savedBytesChanged(double(m_stats.bytesWritten));
    }
    m_bytesAtFrameEnd = m_bytesInFile;
    ++m_stats.framesWritten;
    m_frameSpilled = false;
    m_frameTotalPackets = 0;
}

bool FileSave::rollOver()
{
    if (::close(m_fd) != 0) {
        m_fd = -1;
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_fd = -1;
    ++m_fileIndex;
    const std::string next = RecordingFile::continuationName(m_firstPath, m_fileIndex);
    QString reason;
    if (!openRecordFile(next, &reason)) {
        fail(reason);
        return false;
    }
    qCDebug(lcRecording).noquote() << "保存文件" << QFile::decodeName(next.c_str());
    ++m_stats.filesOpened;
    m_bytesInFile = 0;
    m_bytesAtFrameEnd = 0;
    return true;
}

// The frame being collected has all its packets: as many as its header
// announces, the last one being the frame's last.
bool FileSave::lastFrameComplete() const
{
    if (!m_frameOpen || m_framePacketCount == 0)
        return false;
    const uint8_t* last = m_frameBuffer.get() + (m_framePacketCount - 1) * kPacketSize;
    const uint16_t packets = u16At(last + 18);
    const uint16_t index = u16At(last + 16);
    return packets > 0 && m_frameTotalPackets == packets && index + 1u == packets;
}

// At the end of a recording: a frame whose packets have all arrived is
// written; an incomplete one is left out, also its parts already written.
void FileSave::finishFile()
{
    if (lastFrameComplete()) {
        if (!writePackets(m_framePacketCount))
            return;
        frameEnded();
    } else if (m_frameSpilled) {
        cutBackToLastFrame();
    }
    m_framePacketCount = 0;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
}

// Removes what follows the last whole frame from the end of the file: the
// parts of an unfinished frame, or what a failed write left.
void FileSave::cutBackToLastFrame()
{
    if (::ftruncate(m_fd, off_t(m_bytesAtFrameEnd)) != 0) {
        if (errno != EINVAL) // not a regular file (/dev/full)
            qCWarning(lcRecording).noquote() << "截断文件失败" << std::strerror(errno);
        return;
    }
    const std::uint64_t cut = m_bytesInFile - m_bytesAtFrameEnd;
    m_stats.bytesWritten -= cut;
    m_stats.packetsWritten -= cut / kPacketSize;
    m_bytesInFile = m_bytesAtFrameEnd;
}

// Worker thread: the recording cannot go on. The file keeps its whole frames.
void FileSave::fail(const QString& reason)
{
    m_failed = true;
    m_running = false;
    m_failPath = m_recordPath;
    m_failReason = reason;
    qCWarning(lcRecording).noquote() << "保存文件失败" << QFile::decodeName(m_recordPath.c_str()) << reason;
    if (m_fd >= 0) {
        cutBackToLastFrame();
        ::close(m_fd);
        m_fd = -1;
    }
    const std::uint64_t session = m_session;
    QMetaObject::invokeMethod(this, [this, session] { onWorkerFailed(session); }, Qt::QueuedConnection);
}

// Interface thread: a recording that ended on a failure is closed down and
// the operator told, unless it was stopped (and reported) meanwhile.
void FileSave::onWorkerFailed(std::uint64_t session)
{
    if (session == m_session && m_recording)
        endRecording();
}

void FileSave::reportFailure(const QString& path, const QString& reason)
{
    const QString text = tr("保存数据失败：") + path + QStringLiteral("\n") + reason;
    emit tip(tr("保存数据失败：") + path + QStringLiteral(" (") + reason + QStringLiteral(")"));
    emit failureDialog(tr("错误"), text);
}
