#include "Mp4Conversion.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "ExportFile.h"
#include "FileUrl.h"
#include "OrvLog.h"
#include "RecordingFile.h"

using VoDovuzidEVE::packageInfo;

namespace {
// Packets read from a recording at a time: one read per 64 packets rather
// than one per packet (a frame of 400 packets made 400 system calls).
constexpr std::size_t kPacketsPerRead = 64;
} // namespace

struct Mp4Conversion::State {
    ~State() { closeInput(); }
    void closeInput()
    {
        if (in)
            std::fclose(in);
        in = nullptr;
        readPackets = 0;
        nextPacket = 0;
    }
    // The next whole packet of `in`, or null at its end (a partial packet
    // at the end is not a packet) or on a read error.
    const uint8_t* takePacket()
    {
        if (nextPacket == readPackets) {
            readPackets = std::fread(packets.data(), 1, packets.size(), in) / RecordingFile::kPacketSize;
            nextPacket = 0;
            if (readPackets == 0)
                return nullptr;
        }
        return packets.data() + RecordingFile::kPacketSize * nextPacket++;
    }

    QStringList files;  // recordings still to convert
    QString current;    // the recording being read
    std::FILE* in = nullptr;
    uint64_t position = 0; // bytes of `in` read
    uint64_t total = 0; // bytes of the recordings listed at the size pass
    uint64_t done = 0;  // bytes of the recordings finished since
    double lastRatio = -1;
    bool started = false; // the start tip was shown (once per conversion)
    bool anyConverted = false; // a recording of this conversion has its video
    VideoFileWriter::Codec codec = VideoFileWriter::Codec::Mpeg4Part2; // as asked for
    bool codecChosen = false; // the codec is known to encode, or its fallback chosen
    std::vector<uint8_t> packets = std::vector<uint8_t>(kPacketsPerRead * RecordingFile::kPacketSize);
    std::size_t readPackets = 0; // whole packets in `packets`
    std::size_t nextPacket = 0;  // the next of them to assemble
    QString abandoned; // set when the writer cannot be opened: the reason
};

Mp4Conversion::Mp4Conversion(QObject* parent) : QObject(parent)
{
    setThreadName("mp4-export");
}

Mp4Conversion::~Mp4Conversion()
{
    stopAndJoin();
}

void Mp4Conversion::run()
{
    while (m_running) {
        OrvRepeatedLog::flushDue();
        if (m_stopRequested.exchange(false)) {
            stopNow();
            continue;
        }
        if (m_mp4Mode) {
            fMp4Step();
            continue;
        }
        // Idle: woken by a start or a stop; the bound lets summed log lines out.
        sleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
    }
}

void Mp4Conversion::post(const DisplaySettings& settings)
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_pendingSettings = settings;
    m_settingsPending = true;
}

void Mp4Conversion::takeSettings()
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    if (!m_settingsPending)
        return;
    m_settingsPending = false;
    m_former.setSettings(m_pendingSettings);
    m_composer.setSettings(m_pendingSettings);
}

void Mp4Conversion::fStartMp4(const QStringList& inFileName)
{
    if (m_mp4Mode) {
        qCDebug(lcExport).noquote() << "DB 转mp4 正在进行，请等待上次完成再操作";
        return;
    }
    if (inFileName.isEmpty())
        return;
    m_state = std::make_unique<State>();
    for (const QString& entry : inFileName)
        m_state->files << localPathFromFileUrl(entry);
    m_state->current = m_state->files.first();
    m_state->codec = m_codec;
    emit sigPauseWindow(true);
    m_stopRequested = false;
    m_mp4Mode = true;
    wake();
}

void Mp4Conversion::fStopMp4()
{
    if (!m_mp4Mode)
        return;
    if (isRunning()) {
        m_stopRequested = true;
        wake();
        return;
    }
    stopNow();
}

void Mp4Conversion::stopNow()
{
    if (!m_mp4Mode)
        return;
    State& c = *m_state;
    c.files.clear();
    c.closeInput();
    m_writer.discard();
    if (!c.current.isEmpty())
        emit sigMp4FileDone(c.current, QString(), QStringLiteral("stopped"));
    c.current.clear();
    emit sigProgress(ExportFile::kReportFailed);
    emit sigPauseWindow(false);
    m_mp4Mode = false;
}

double Mp4Conversion::ratio()
{
    State& c = *m_state;
    // The end is left to the final report.
    const double value =
        std::min(c.total ? double(c.position + c.done) / double(c.total) : 1.0, ExportFile::kProgressBeforeEnd);
    // Enough for a progress mark, without a queued signal per frame.
    if (value - c.lastRatio >= 0.001) {
        c.lastRatio = value;
        return value;
    }
    return -1.0;
}

bool Mp4Conversion::openCurrent()
{
    State& c = *m_state;
    c.in = std::fopen(QFile::encodeName(c.current).constData(), "rb");
    c.position = 0;
    if (m_assembler)
        m_assembler->reset();
    else
        m_assembler = std::make_unique<FrameAssembler>();
    if (!c.in) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        qCDebug(lcExport).noquote() << "打开文件失败，DB 转mp4 失败";
        emit sigMp4FileDone(c.current, QString(), QStringLiteral("cannot open the recording: %1").arg(reason));
    }
    return c.in != nullptr;
}

// Ends the current recording's video: kept when the recording was read to
// its end, else removed. The conversion ends with the list.
void Mp4Conversion::finishVideo(const QString& error)
{
    State& c = *m_state;
    const bool readFailed = c.in && std::ferror(c.in);
    c.closeInput();
    QString why = error.isEmpty() && readFailed ? QStringLiteral("read error") : error;
    const QString output = m_writer.path();
    if (m_writer.isOpen()) {
        if (!why.isEmpty()) {
            m_writer.discard();
        } else if (m_writer.finish(&why)) {
            qCDebug(lcExport).noquote() << "视频帧数：" << m_writer.framesWritten() << output;
        }
    } else if (why.isEmpty()) {
        why = QStringLiteral("no complete frame to encode");
    }
    if (!c.current.isEmpty()) {
        c.anyConverted = c.anyConverted || why.isEmpty();
        emit sigMp4FileDone(c.current, why.isEmpty() ? output : QString(), why);
    }
    c.current.clear();
    c.abandoned.clear();
    if (c.files.isEmpty()) {
        // The final report, which ends the row: done when a video was made
        // (each failed recording has had its own tip), else failed.
        if (c.anyConverted)
            emit sigTips(tr("DB 转 mp4 结束"));
        emit sigProgress(c.anyConverted ? ExportFile::kReportDone : ExportFile::kReportFailed);
        emit sigPauseWindow(false);
        // Last: from here on the interface thread may start the next conversion.
        m_mp4Mode = false;
    }
}

void Mp4Conversion::nextRecording()
{
    State& c = *m_state;
    if (c.files.isEmpty()) {
        qCDebug(lcExport).noquote() << "DB 文件读取完毕，转换完成";
        finishVideo(QString());
        return;
    }
    c.done += uint64_t(QFileInfo(c.current).size());
    finishVideo(QString());
    c.current = c.files.takeFirst();
    if (!openCurrent()) {
        c.current.clear();
        finishVideo(QString());
        return;
    }
    qCDebug(lcExport).noquote() << "读完一个文件，打开需要转换成MP4 的文件:" << c.current
                                << "文件总长度：" << c.total << " 当前文件长度：" << c.done;
}

void Mp4Conversion::fMp4Step()
{
    if (!m_mp4Mode)
        return;
    takeSettings();
    State& c = *m_state;
    if (!c.codecChosen) {
        // Here, not where the conversion is started: the first question
        // loads the video writer and encodes a probe file, which the
        // interface thread must not wait for.
        c.codecChosen = true;
        const bool h264 = c.codec == VideoFileWriter::Codec::H264;
        const bool h264Available = h264 && VideoFileWriter::isAvailable(VideoFileWriter::Codec::H264);
        if (h264 && !h264Available)
            emit sigTips(tr("H.264 编码器不可用，改用 MPEG-4 (mp4v) 导出"));
        m_writer.setCodec(h264Available ? VideoFileWriter::Codec::H264 : VideoFileWriter::Codec::Mpeg4Part2);
    }
    if (!c.in) {
        // Size pass over what is still listed, then the first recording.
        c.total = 0;
        c.done = 0;
        for (const QString& path : c.files) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                qCDebug(lcExport).noquote() << "记录文件总数打开的文件名:" << path;
                c.total += uint64_t(f.size());
            } else {
                qCDebug(lcExport).noquote() << "打开文件失败，DB 转mp4 失败";
            }
        }
        if (c.files.isEmpty()) {
            finishVideo(QString());
            return;
        }
        c.current = c.files.takeFirst();
        if (!openCurrent()) {
            c.current.clear();
            finishVideo(QString());
            return;
        }
        qCDebug(lcExport).noquote() << "打开需要转换成MP4 的文件:" << c.current << " 文件列表：" << c.files;
        if (!c.started)
            emit sigTips(tr("DB 转 mp4 开始"));
        c.started = true;
        return;
    }

    const uint8_t* packet = c.takePacket();
    if (!packet) {
        nextRecording();
        return;
    }
    c.position += RecordingFile::kPacketSize;
    const int result = m_assembler->addPacket(packet);
    if (result == FrameAssembler::Rejected) {
        static OrvRepeatedLog widthError(lcExport);
        widthError(QStringLiteral("数据位宽错误，什么也不做，正常情况不会进入这个判断"));
        return;
    }
    if (result != FrameAssembler::Completed)
        return;

    // Formed where the assembler completed it: the next packet is added
    // only after the frame has been formed.
    packageInfo header;
    std::size_t length = 0;
    const uint8_t* payload = m_assembler->completedFrame(header, length);
    const int accepted = m_assembler->completedPackets();
    if (header.packType == VoDovuzidEVE::PacketType::SectorJpeg && accepted != int(header.packNumPerFrame)) {
        static OrvRepeatedLog damaged(lcExport);
        damaged(QStringLiteral("jpg 数据损坏，丢弃。数据总包数：") + QString::number(header.packNumPerFrame) +
                QStringLiteral(" 当前写入的包数：") + QString::number(accepted));
        return;
    }
    if (m_former.form(header, payload, length)) {
        const FrameFormer::Extras& x = m_former.extras();
        if (x.doa)
            m_composer.setDoaBounds(x.minFre, x.maxFre, x.minAngle, x.maxAngle);
        encode(m_former.image(), m_former.header());
    }
    if (!c.abandoned.isEmpty()) {
        // The rest of this recording cannot be encoded.
        finishVideo(c.abandoned);
        return;
    }
    const double value = ratio();
    if (value >= 0)
        emit sigProgress(value);
}

void Mp4Conversion::encode(const QImage& formed, const packageInfo& header)
{
    State& c = *m_state;
    if (!c.abandoned.isEmpty())
        return;
    // Fan frames are composed straight into the encoder's next frame when
    // the video has their size; other frames, and fans of another size, as a
    // picture that the writer fits and converts.
    const QSize direct = m_composer.videoFrameSize(formed, header);
    QImage picture;
    if (direct.isEmpty() || (m_writer.isOpen() && m_writer.frameSize() != direct)) {
        picture = m_composer.compose(formed, header);
        if (picture.isNull()) {
            qCDebug(lcExport).noquote() << "图片为空，跳过编码这张图片";
            return;
        }
    }
    if (!openWriter(picture.isNull() ? direct : picture.size(), header))
        return;
    VideoFileWriter& writer = m_writer;
    if (picture.isNull() && writer.frameSize() == direct) {
        m_composer.composeVideo(formed, header, writer.nextFrame());
        writer.queueFrame();
        return;
    }
    if (picture.isNull())
        picture = m_composer.compose(formed, header);
    writer.write(picture);
}

bool Mp4Conversion::openWriter(const QSize& size, const packageInfo& header)
{
    State& c = *m_state;
    VideoFileWriter& writer = m_writer;
    if (writer.isOpen())
        return true;
    const QString name = ExportFile::outputName(c.current, QStringLiteral(".mp4"));
    if (!VideoFileWriter::workCycleHasRate(header.workCycle))
        qCDebug(lcExport).noquote() << "工作周期无效：" << header.workCycle << "，视频按10 帧/秒编码";
    const double fps = VideoFileWriter::rateForWorkCycle(header.workCycle);
    // Set when the video writer module is missing: no size opens then.
    QString why;
    if (!writer.open(name, fps, size, &why)) {
        qCDebug(lcExport).noquote() << "打开mp4 容器失败" << name;
        const QSize wider(8 * int(std::ceil(size.width() / 8.0)), size.height());
        if (!why.isEmpty() || !writer.open(name, fps, wider, &why)) {
            qCDebug(lcExport).noquote() << "打开mp4 容器失败" << name;
            c.abandoned = QStringLiteral("cannot create the video %1").arg(QFileInfo(name).fileName());
            if (!why.isEmpty())
                c.abandoned += QStringLiteral(": ") + why;
            return false;
        }
    }
    qCDebug(lcExport).noquote() << "创建编码器 编码器宽：" << writer.frameSize().width()
                                << " 编码器高：" << writer.frameSize().height();
    return true;
}
