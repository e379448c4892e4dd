#include "FileSave.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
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
// Unread packets up to which runs go to the file straight from the ring
// (see writeBatch): a lap needs a write that stalls for half a ring, about
// 0.4 s at a head's full rate.
constexpr std::size_t kInPlaceMaxPending = PacketRing::kSlotCount / 2;
// Packets of a copied batch, as many as a run written in place (about 3 MB,
// mapped only once the recorder copies): a write into the page cache costs
// a good deal per call besides its bytes, and batches of 64 packets, which
// stayed in the CPU's cache between the copy and the write, measured
// slower overall.
constexpr std::size_t kCopyBatchPackets = FileSave::kMaxBatchPackets;
// Packets copied out in one hold of the ring's record lock (about 90 kB), so
// that the ring's writer never waits long.
constexpr std::size_t kCopyChunkPackets = 16;
// The longest a packet waits in the ring for more to write with it.
constexpr std::chrono::milliseconds kGatherWait{20};
// Unread packets that wake the recorder while data flows (about 740 kB, 8 ms
// of a head at full rate).
constexpr std::size_t kWakeBatchPackets = 128;

double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Writes all of [data, data + size) or reports why not; *written says how
// much reached the file either way.
bool writeAll(int fd, const uint8_t* data, std::size_t size, std::size_t* written, QString* reason)
{
    *written = 0;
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
        *written += std::size_t(n);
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
    // Pages are mapped only if the recorder falls behind and copies.
    , m_copyBuffer(static_cast<std::uint8_t*>(std::calloc(kCopyBatchPackets, kPacketSize)))
{
    if (!m_copyBuffer)
        throw std::bad_alloc();
    setThreadName("recorder");
    m_batchFrameEnds.reserve(kMaxBatchPackets);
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
    struct stat st{};
    m_fileCanBeCut = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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
    m_frame = Frame{};
    m_failed = false;

    while (m_running) {
        // Every pending packet is taken before the loop sleeps: a head at
        // full rate sends ~16 packets a millisecond.
        if (!drainRing(PacketRing::kSlotCount))
            break;
        countLost();
        // Asleep until a packet arrives, then until a batch's worth has (or
        // kGatherWait passed): one wake-up and one write carry many packets.
        if (m_ring->recordHasData() || m_ring->waitRecordData(kIdleWait))
            m_ring->waitRecordData(kGatherWait, kWakeBatchPackets);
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
    for (std::size_t n = 0; n < limit && m_ring->recordHasData();) {
        std::size_t taken = 0;
        if (!writeBatch(&taken))
            return false;
        n += taken;
    }
    return true;
}

// Writes the next run of unread packets in one write. The run stops after
// kMaxBatchPackets, at the end of the ring's memory (in place), or before a
// frame that starts the next file.
//
// While the recorder keeps up (at most kInPlaceMaxPending unread), the run
// goes to the file straight from the ring's memory. Further behind, a write
// that stalls could let the writer lap a run in place, so the packets are
// copied out first, as before a write per frame: a stall then costs only
// packets still waiting in the ring.
bool FileSave::writeBatch(std::size_t* taken)
{
    Frame frame = m_frame;
    m_batchFrameEnds.clear();
    bool nextFile = false;
    std::size_t seen = 0;
    const auto accept = [&](const uint8_t* packet) {
        if (!admit(&frame, packet, seen)) {
            nextFile = true;
            return false;
        }
        ++seen;
        return true;
    };
    const bool inPlace = m_fileCanBeCut && m_ring->recordPending() <= kInPlaceMaxPending;
    PacketRing::RecordRun run;
    if (inPlace) {
        run = m_ring->recordPeek(kMaxBatchPackets, accept);
    } else {
        run.data = m_copyBuffer.get();
        while (run.count < kCopyBatchPackets) {
            const std::size_t want = std::min(kCopyChunkPackets, kCopyBatchPackets - run.count);
            const std::size_t got = m_ring->recordTakeRun(m_copyBuffer.get() + run.count * kPacketSize, want, accept);
            run.count += got;
            if (got < want)
                break;
        }
    }
    *taken = run.count;

    if (run.count > 0) {
        const std::size_t bytes = run.count * kPacketSize;
        std::size_t written = 0;
        QString reason;
        const bool ok = writeAll(m_fd, run.data, bytes, &written, &reason);
        if (inPlace && m_ring->recordRelease(run) > 0) {
            // The writer lapped the recorder during the write: what went out
            // of the slots it overwrote may be torn. The run is taken back
            // out of the file; those packets are lost (the ring counts them),
            // the rest of the run is still unread and goes out again.
            if (!ok) {
                fail(reason);
                return false;
            }
            return takeBackRun();
        }
        m_stats.packetsTaken += run.count;
        if (!inPlace)
            m_stats.packetsCopied += run.count;
        if (!ok) {
            // The frames that reached the file whole stay in it.
            while (!m_batchFrameEnds.empty() && m_batchFrameEnds.back() * kPacketSize > written)
                m_batchFrameEnds.pop_back();
            commitWritten(written);
            fail(reason);
            return false;
        }
        commitWritten(bytes);
        m_frame = frame;
    }
    if (nextFile) {
        // The file ends with the frame before.
        m_bytesAtFrameEnd = m_bytesInFile;
        ++m_stats.framesWritten;
        m_frame = Frame{};
        return rollOver();
    }
    return true;
}

// Follows the frames through a batch, packet by packet (before: packets of
// the batch ahead of it). False for a packet that starts a frame when the
// file has reached the rollover size: that frame starts the next file.
bool FileSave::admit(Frame* frame, const uint8_t* packet, std::size_t before)
{
    const uint32_t serial = RecordingFile::frameSerialOf(packet);
    if (frame->open && serial != frame->serial) {
        // This packet starts the next frame: the one before is complete.
        if (m_bytesInFile + before * kPacketSize >= m_rolloverBytes)
            return false;
        m_batchFrameEnds.push_back(before);
        frame->packets = 0;
    }
    frame->open = true;
    frame->serial = serial;
    ++frame->packets;
    frame->lastIndex = u16At(packet + 16);
    frame->lastOf = u16At(packet + 18);
    return true;
}

// Cuts the file back to its size before the batch just written.
bool FileSave::takeBackRun()
{
    if (::ftruncate(m_fd, off_t(m_bytesInFile)) == 0 && ::lseek(m_fd, off_t(m_bytesInFile), SEEK_SET) >= 0)
        return true;
    fail(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Books bytes that reached the file at m_bytesInFile and the frame ends
// listed in m_batchFrameEnds (packets from the same start).
void FileSave::commitWritten(std::size_t bytes)
{
    if (!m_batchFrameEnds.empty()) {
        m_bytesAtFrameEnd = m_bytesInFile + m_batchFrameEnds.back() * kPacketSize;
        m_stats.framesWritten += m_batchFrameEnds.size();
    }
    m_bytesInFile += bytes;
    m_stats.bytesWritten += bytes;
    m_stats.packetsWritten += bytes / kPacketSize;
    reportSize();
}

// The size shown on the picture while recording; a few reports a second.
void FileSave::reportSize()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastSizeReport >= kSizeReportInterval) {
        m_lastSizeReport = now;
        emit savedBytesChanged(double(m_stats.bytesWritten));
    }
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
    return m_frame.open && m_frame.lastOf > 0 && m_frame.packets == m_frame.lastOf &&
           m_frame.lastIndex + 1u == m_frame.lastOf;
}

// At the end of a recording: a frame whose packets have all arrived stays;
// an incomplete one is cut off again.
void FileSave::finishFile()
{
    if (lastFrameComplete()) {
        m_bytesAtFrameEnd = m_bytesInFile;
        ++m_stats.framesWritten;
    } else if (m_bytesInFile > m_bytesAtFrameEnd) {
        cutBackToLastFrame();
    }
    m_frame = Frame{};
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
    m_stats.packetsWritten -= (m_bytesInFile / kPacketSize) - (m_bytesAtFrameEnd / kPacketSize);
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
