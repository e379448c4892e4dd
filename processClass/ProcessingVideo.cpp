// Recording-to-video conversion: the frame worker reads recordings instead of
// the ring, forms every frame as for the display, draws its overlays and
// texts, and encodes it into name.mp4 beside name.DB.
#include "Processing.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ExportFile.h"
#include "FileUrl.h"
#include "InformationCenter.h"
#include "OrvLog.h"
#include "RecordingFile.h"
#include "VideoFileWriter.h"

using VoDovuzidEVE::packageInfo;

namespace {
// The drawing area of video frames, display units at ratio 1.
constexpr double kVideoWidth = 1024;
constexpr double kVideoHeight = 768;
} // namespace

struct Processing::Mp4Conversion {
    ~Mp4Conversion() { closeInput(); }
    void closeInput()
    {
        if (in)
            std::fclose(in);
        in = nullptr;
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
    // Its own assembler: the live path's partial frame stays as it was.
    std::unique_ptr<FrameAssembler> assembler;
    std::array<uint8_t, RecordingFile::kPacketSize> packet{};
    VideoFileWriter writer;
    QString abandoned; // set when the writer cannot be opened: the reason
};

void Processing::Mp4ConversionDeleter::operator()(Mp4Conversion* conversion) const
{
    delete conversion;
}

void Processing::fStartMp4(const QStringList& inFileName)
{
    if (m_mp4Mode) {
        qCDebug(lcExport).noquote() << "DB 转mp4 正在进行，请等待上次完成再操作";
        return;
    }
    if (inFileName.isEmpty())
        return;
    m_mp4.reset(new Mp4Conversion);
    for (const QString& entry : inFileName)
        m_mp4->files << localPathFromFileUrl(entry);
    m_mp4->current = m_mp4->files.first();
    const bool h264 = m_info->mp4Codec() == int(VideoFileWriter::Codec::H264);
    if (h264 && !VideoFileWriter::isAvailable(VideoFileWriter::Codec::H264))
        m_info->postTipsCMD(tr("H.264 编码器不可用，改用 MPEG-4 (mp4v) 导出"));
    else if (h264)
        m_mp4->writer.setCodec(VideoFileWriter::Codec::H264);
    m_info->setPauseWindow(true);
    m_mp4Mode = true;
}

void Processing::fMp4Step()
{
    Mp4Conversion& c = *m_mp4;
    auto ratio = [&c]() {
        // The end is left to the final report.
        const double value =
            std::min(c.total ? double(c.position + c.done) / double(c.total) : 1.0, ExportFile::kProgressBeforeEnd);
        // Enough for a progress mark, without a queued signal per frame.
        if (value - c.lastRatio >= 0.001) {
            c.lastRatio = value;
            return value;
        }
        return -1.0;
    };
    auto openCurrent = [this, &c]() {
        c.in = std::fopen(QFile::encodeName(c.current).constData(), "rb");
        c.position = 0;
        c.assembler = std::make_unique<FrameAssembler>();
        if (!c.in) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            qCDebug(lcExport).noquote() << "打开文件失败，DB 转mp4 失败";
            emit sigMp4FileDone(c.current, QString(), QStringLiteral("cannot open the recording: %1").arg(reason));
        }
        return c.in != nullptr;
    };
    // Ends the current recording's video: kept when the recording was read
    // to its end, else removed. The conversion ends with the list.
    auto finishVideo = [this, &c](const QString& error) {
        const bool readFailed = c.in && std::ferror(c.in);
        c.closeInput();
        QString why = error.isEmpty() && readFailed ? QStringLiteral("read error") : error;
        const QString output = c.writer.path();
        if (c.writer.isOpen()) {
            if (!why.isEmpty()) {
                c.writer.discard();
            } else if (c.writer.finish(&why)) {
                qCDebug(lcExport).noquote() << "视频帧数：" << c.writer.framesWritten() << output;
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
            // The final report, which ends the row: done when a video was
            // made (each failed recording has had its own tip), else failed.
            if (c.anyConverted)
                m_info->postTipsCMD(tr("DB 转 mp4 结束"));
            m_info->postDBToMP4ChangedRatio(c.anyConverted ? ExportFile::kReportDone : ExportFile::kReportFailed);
            InformationCenter* info = m_info;
            QMetaObject::invokeMethod(info, [info] { info->setPauseWindow(false); });
            // Last: from here on the interface thread may start the next conversion.
            m_mp4Mode = false;
        }
    };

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
            m_info->postTipsCMD(tr("DB 转 mp4 开始"));
        c.started = true;
        return;
    }

    auto nextRecording = [&]() {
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
    };

    // A partial packet at the end of a file is not a packet.
    if (std::fread(c.packet.data(), 1, c.packet.size(), c.in) < c.packet.size()) {
        nextRecording();
        return;
    }
    c.position += c.packet.size();
    const int result = c.assembler->addPacket(c.packet.data());
    if (result == FrameAssembler::Rejected) {
        static OrvRepeatedLog widthError(lcExport);
        widthError(QStringLiteral("数据位宽错误，什么也不做，正常情况不会进入这个判断"));
        return;
    }
    if (result != FrameAssembler::Completed)
        return;

    packageInfo header;
    const std::size_t length = c.assembler->takeFrame(header, frameBuffer());
    const int accepted = c.assembler->completedPackets();
    if (header.packType == 4 && accepted != int(header.packNumPerFrame)) {
        static OrvRepeatedLog damaged(lcExport);
        damaged(QStringLiteral("jpg 数据损坏，丢弃。数据总包数：") + QString::number(header.packNumPerFrame) +
                QStringLiteral(" 当前写入的包数：") + QString::number(accepted));
        return;
    }
    m_feedingVideo = true;
    fProcessFrame(header, frameBuffer().data(), length);
    m_feedingVideo = false;
    if (!c.abandoned.isEmpty()) {
        // The rest of this recording cannot be encoded.
        finishVideo(c.abandoned);
        return;
    }
    const double value = ratio();
    if (value >= 0)
        m_info->postDBToMP4ChangedRatio(value);
}

void Processing::fStopMp4()
{
    if (!m_mp4Mode)
        return;
    m_mp4->files.clear();
    m_mp4->closeInput();
    m_mp4->writer.discard();
    if (!m_mp4->current.isEmpty())
        emit sigMp4FileDone(m_mp4->current, QString(), QStringLiteral("stopped"));
    m_mp4->current.clear();
    m_info->postDBToMP4ChangedRatio(ExportFile::kReportFailed);
    InformationCenter* info = m_info;
    QMetaObject::invokeMethod(info, [info] { info->setPauseWindow(false); });
    m_mp4Mode = false;
}

void Processing::fUpdateMp4(const QImage& image, const packageInfo& header)
{
    // Beam frames keep the display's height; the other types fill 1024 x 768.
    const double height = header.packType == 0 && m_settings.showHeight > 0 ? m_settings.showHeight : kVideoHeight;
    QImage frame = prepareDisplayImage(image, header, kVideoWidth, height, 1.0, "Processing::fUpdateMp4",
                                       m_videoCanvas);
    fDrawFrameText(frame, header);
    encodeMp4(frame, header);
}

void Processing::encodeMp4(const QImage& image, const packageInfo& header)
{
    if (!m_mp4Mode || !m_mp4 || !m_mp4->abandoned.isEmpty())
        return;
    if (image.isNull()) {
        qCDebug(lcExport).noquote() << "图片为空，跳过编码这张图片";
        return;
    }
    VideoFileWriter& writer = m_mp4->writer;
    if (!writer.isOpen()) {
        const QString name = ExportFile::outputName(m_mp4->current, QStringLiteral(".mp4"));
        if (!(header.workCycle > 0.f))
            qCDebug(lcExport).noquote() << "工作周期无效：" << header.workCycle << "，视频按10 帧/秒编码";
        const double fps = VideoFileWriter::rateForWorkCycle(header.workCycle);
        if (!writer.open(name, fps, image.size())) {
            qCDebug(lcExport).noquote() << "打开mp4 容器失败" << name;
            const QSize wider(8 * int(std::ceil(image.width() / 8.0)), image.height());
            if (!writer.open(name, fps, wider)) {
                qCDebug(lcExport).noquote() << "打开mp4 容器失败" << name;
                m_mp4->abandoned = QStringLiteral("cannot create the video %1").arg(QFileInfo(name).fileName());
                return;
            }
        }
        qCDebug(lcExport).noquote() << "创建编码器 编码器宽：" << writer.frameSize().width()
                                    << " 编码器高：" << writer.frameSize().height();
    }
    writer.write(image);
}
