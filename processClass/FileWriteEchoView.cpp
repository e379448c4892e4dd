/*
 * Converts .DB recordings into EVD files. fDBToEvd turns the dialog's URLs into paths and starts a
 * thread running work(). work() opens every file to sum their sizes for progress, then calls
 * convertFile per file. convertFile feeds fixed-size packets to a FrameAssembler and passes each
 * completed frame to fWriteFrame. fWriteFrame turns beam rows, or a decoded PNG/JPEG image
 * resampled into 768 beams, into float decibel samples and writes them between XML tags. Write
 * errors only set m_writeFailed, which the read loop and the final result check. finishWorker
 * joins the thread on the object's own thread and then sends the final report.
 */
#include "FileWriteEchoView.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ExportFile.h"
#include "FileUrl.h"
#include "FrameAssembler.h"
#include "OrvLog.h"
#include "RecordingFile.h"
#include "ZeroedBuffer.h"

using VoDovuzidEVE::packageInfo;

namespace {

constexpr std::size_t kPacket = RecordingFile::kPacketSize;
// Packets read from the recording at a time.
constexpr std::size_t kBlockPackets = 362;
// Values a ping (or a decoded image) may hold: the frame store's capacity.
constexpr std::size_t kPingCapacity = VoDovuzidEVE::kFrameBufferSize;
constexpr double kPi = 3.141592653589793;

// 20 log10(v) in single precision for every 8- and 16-bit sample value: beam
// data is converted by look-up, at the speed of reading it.
const std::vector<float>& decibelTable()
{
    // Built once, on the first call; C++ makes this static initialisation thread-safe. Entry 0
    // holds log10(0), which is minus infinity. 8-bit data uses the first 256 entries, 16-bit data
    // all 65536.
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (std::size_t v = 0; v < t.size(); ++v)
            t[v] = 20.f * std::log10(float(v));
        return t;
    }();
    return table;
}

// C's "%f": six decimals, independent of the process locale.
std::string fixed6(float value)
{
    // Fixed notation of the largest double needs 309 integer digits plus sign, point and six
    // decimals, so 400 chars hold any value.
    char buffer[400];
    // std::to_chars ignores the locale, so the decimal separator is always '.'.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 6);
    return std::string(buffer, r.ptr);
}

// The device name goes into an XML attribute.
std::string xmlEscaped(const std::string& text)
{
    // Attributes are written in double quotes, so '"' must be escaped along with '&', '<' and '>'.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Local time of a header's utcTime (milliseconds since 1970 UTC), e.g.
// "07/03/2024 14:05:09.042".
std::string pingTime(uint64_t utcMs)
{
    // Whole seconds in unsigned arithmetic: a corrupt header's time may lie
    // beyond what a signed millisecond count holds.
    const uint64_t wholeSeconds = utcMs - utcMs % 1000;
    // Times beyond the signed range give an invalid QDateTime instead of a wrapped value. For
    // example, utcMs = 1234567 gives wholeSeconds = 1234000 and the millisecond text ".567".
    const QDateTime t = wholeSeconds <= uint64_t(std::numeric_limits<qint64>::max())
                            ? QDateTime::fromMSecsSinceEpoch(qint64(wholeSeconds))
                            : QDateTime();
    char millis[8];
    // ".%03u" of a value below 1000 is four characters plus the terminator, which fits the 8-byte
    // buffer.
    std::snprintf(millis, sizeof millis, ".%03u", unsigned(utcMs % 1000));
    return t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString() + millis;
}

// Beam angles exist for fans up to a full circle.
bool angleHandled(double opening)
{
    // An opening above 360 degrees drops the frame, logged through a repeated-log helper rather
    // than once per frame.
    if (opening <= 360.0)
        return true;
    static OrvRepeatedLog angleLog(lcExport);
    angleLog(QStringLiteral("开角大于360 度，DB 转evd 丢失一帧"));
    return false;
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

FileWriteEchoView::FileWriteEchoView(QObject* parent) : QObject(parent) {}

FileWriteEchoView::~FileWriteEchoView()
{
    qCDebug(lcExport).noquote() << "~FileWriteEchoView 被调用";
    // Clearing the flag makes work() and convertFile stop at the next packet, so the join below
    // does not wait for whole files.
    m_running = false;
    if (m_worker && m_worker->joinable())
        m_worker->join();
}

std::array<double, FileWriteEchoView::kResampledBeams> FileWriteEchoView::beamAngles(double opening)
{
    std::array<double, kResampledBeams> angles{};
    // A full circle spreads beams evenly with no duplicate at ±180: d = 360/768 = 0.46875, and the
    // first beam lies at -179.765625.
    if (opening == 360.0) {
        const double d = 360.0 / kResampledBeams;
        for (int b = 0; b < kResampledBeams; ++b)
            angles[std::size_t(b)] = b * d - 180.0 + d / 2;
    } else {
        // Otherwise d = opening/767, and every angle is shifted by d/2. For opening 120, d ≈
        // 0.15645, so the beams run from about -59.92 to about 60.08.
        const double d = opening / (kResampledBeams - 1);
        for (int b = 0; b < kResampledBeams; ++b)
            angles[std::size_t(b)] = b * d - opening / 2 + d / 2;
    }
    return angles;
}

void FileWriteEchoView::fDBToEvd(QStringList inFileList)
{
    // Only one request at a time: isConverting stays true until finishWorker has joined the
    // previous thread.
    if (isConverting()) {
        qCDebug(lcExport).noquote() << "DB 转evd 正在进行，请等待上次完成再操作";
        return;
    }
    if (inFileList.isEmpty()) {
        qCDebug(lcExport).noquote() << "DB 转evd 失败，需要转换的文件列表为空";
        return;
    }
    QStringList files;
    // URLs become local paths here, in the calling thread. The list is captured by value, so the
    // worker owns its copy.
    for (const QString& entry : inFileList)
        files << localPathFromFileUrl(entry);
    // Set before the thread starts, so isConverting is true at once and the worker's loop does not
    // see false.
    m_running = true;
    m_worker = std::make_unique<std::thread>([this, files] { work(files); });
}

void FileWriteEchoView::work(QStringList files)
{
    uint64_t total = 0;
    // A first pass over all files: one that cannot be opened fails the whole request before any
    // file is converted. Its sizes give the progress denominator.
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            qCDebug(lcExport).noquote() << "DB 转evd 文件失败，打开DB 文件失败：" + path;
            // Nothing is converted: the request ends here, and says why.
            emit sigEvdFileDone(path, QString(), QStringLiteral("cannot open the recording: %1").arg(f.errorString()));
            m_finalReport = ExportFile::kReportFailed;
            // A thread cannot join itself, so the join and the final report are queued to the
            // object's thread.
            QMetaObject::invokeMethod(this, &FileWriteEchoView::finishWorker, Qt::QueuedConnection);
            return;
        }
        total += uint64_t(f.size());
    }

    uint64_t done = 0;
    double lastSent = -1;
    auto report = [&](double value, bool always) {
        // Enough for a progress mark, without a queued signal per frame; the
        // end is left to the final report.
        value = std::min(value, ExportFile::kProgressBeforeEnd);
        // Throttles progress to steps of at least 0.001 (0.1 %). `always` forces the mark after
        // each converted file.
        if (always || value - lastSent >= 0.001) {
            lastSent = value;
            emit sigEvdTransformProcess(value);
        }
    };
    bool anyConverted = false;
    while (!files.isEmpty() && m_running) {
        const QString path = files.takeFirst();
        // Maps bytes read in this file plus the sizes of earlier files onto the total. An empty
        // total reports 1.0, capped to kProgressBeforeEnd.
        const Result r = convertFile(
            path, [&](uint64_t read) { report(total ? double(read + done) / double(total) : 1.0, false); },
            m_running);
        // Adds the file's size, not the bytes consumed, so the next file's progress starts from a
        // whole-file mark.
        done += uint64_t(QFileInfo(path).size());
        if (r.ok)
            report(total ? double(done) / double(total) : 1.0, true);
        anyConverted = anyConverted || r.ok;
        // Stopped by the object's end: nobody is left to tell.
        if (m_running)
            emit sigEvdFileDone(path, r.ok ? r.output : QString(), r.error);
    }
    // When the destructor cleared m_running, no final report is stored, so finishWorker emits
    // nothing.
    if (m_running)
        m_finalReport = anyConverted ? ExportFile::kReportDone : ExportFile::kReportFailed;
    QMetaObject::invokeMethod(this, &FileWriteEchoView::finishWorker, Qt::QueuedConnection);
}

void FileWriteEchoView::finishWorker()
{
    // Runs on the object's thread. The join comes first, so isConverting is already false when the
    // final report is emitted.
    m_running = false;
    if (m_worker && m_worker->joinable())
        m_worker->join();
    m_worker.reset();
    // Once the worker is gone, so that whoever hears the end may start anew.
    if (m_finalReport) {
        const double report = *m_finalReport;
        m_finalReport.reset();
        emit sigEvdTransformProcess(report);
    }
}

FileWriteEchoView::Result FileWriteEchoView::convertFile(const QString& recording, const Progress& progress,
                                                         const std::atomic<bool>& keepGoing)
{
    Result result;
    qCDebug(lcExport).noquote() << "DB 转evd 开始";
    // QFile::encodeName gives the path in the local 8-bit encoding that fopen expects.
    std::FILE* in = std::fopen(QFile::encodeName(recording).constData(), "rb");
    if (!in) {
        result.error = QStringLiteral("cannot open the recording: %1").arg(systemError());
        qCDebug(lcExport).noquote() << "DB 转evd 文件失败，打开DB 文件失败：" + recording;
        return result;
    }
    result.output = ExportFile::outputName(recording, QStringLiteral(".evd"));
    // Output goes to a ".part" temporary path. Only output.commit, reached when nothing failed,
    // renames it to result.output.
    PendingOutput output(result.output, QStringLiteral(".part"));
    m_out = std::fopen(QFile::encodeName(output.tempPath()).constData(), "wb");
    if (!m_out) {
        result.error = QStringLiteral("cannot create %1: %2").arg(QFileInfo(result.output).fileName(), systemError());
        qCDebug(lcExport).noquote() << "DB 转evd 文件失败，打开evd 文件失败：" + result.output;
        std::fclose(in);
        return result;
    }
    // Per-conversion state is reset here, so each convertFile starts clean.
    m_writeFailed = false;
    m_writeError.clear();
    m_assembler = std::make_unique<FrameAssembler>();
    // takeFrame copies only the used range into this buffer and clears the range used before, so
    // rows that never arrived read as zero.
    ZeroedBuffer<uint8_t> frame(VoDovuzidEVE::kFrameBufferSize);
    m_ping.reset(new float[kPingCapacity]);
    m_image.reset(new float[kPingCapacity]);
    std::vector<uint8_t> block(kBlockPackets * kPacket);

    // The writer is named after the device of the first packet.
    std::string device;
    // Peeks at the first packet header only for the device name. A file shorter than a header
    // leaves it empty. rewind restarts the packet loop at byte 0.
    if (std::fread(block.data(), 1, packageInfo::kSize, in) == packageInfo::kSize)
        device = packageInfo::decode(block.data()).deviceNameText();
    std::rewind(in);
    const std::string prologue = "<FileInfo Type=\"EVD\" FormatVersion=\"2.0\" Writer=\"Orvantis/" +
                                 xmlEscaped(device) +
                                 "\"/><Packet Type=\"TransducerList\"><Transducer ID=\"0\" "
                                 "Echosounder=\"BioSonics DT\"/></Packet>";
    writeText(prologue.data(), prologue.size());

    uint64_t consumed = 0;
    bool stopped = false;
    while (!stopped && !m_writeFailed) {
        // n counts whole packets only. A trailing fragment shorter than kPacket is ignored.
        const std::size_t n = std::fread(block.data(), 1, block.size(), in) / kPacket;
        if (n == 0)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            // Checked per packet, so a stop takes effect within one packet rather than one block.
            if (!keepGoing) {
                stopped = true;
                break;
            }
            consumed += kPacket;
            // Only a Completed result writes a frame. A frame still being collected when the file
            // ends is never written.
            if (m_assembler->addPacket(block.data() + i * kPacket) != FrameAssembler::Completed)
                continue;
            packageInfo header;
            const std::size_t length = m_assembler->takeFrame(header, frame);
            if (fWriteFrame(header, frame.data(), length))
                ++result.pings;
            // Progress follows every completed frame, whether fWriteFrame wrote it or skipped it.
            if (progress)
                progress(consumed);
        }
        // A read error ends the file like its end; it is reported below.
        if (n < kBlockPackets)
            break;
    }
    // ferror must be read before fclose releases the stream.
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    // Buffered data may only fail to reach the disk at flush or close, so both results count as
    // write failures.
    if (std::fflush(m_out) != 0)
        noteWriteFailure();
    if (std::fclose(m_out) != 0)
        noteWriteFailure();
    m_out = nullptr;
    m_assembler.reset();
    m_ping.reset();
    m_image.reset();

    // Precedence of the reported reason: stop, then read error, then write error, then the rename
    // in commit.
    if (stopped) {
        result.error = QStringLiteral("stopped");
    } else if (readFailed) {
        result.error = QStringLiteral("read error");
    } else if (m_writeFailed) {
        result.error = QStringLiteral("cannot write %1: %2").arg(QFileInfo(result.output).fileName(), m_writeError);
    } else if (!output.commit(&result.error)) {
        result.error = QStringLiteral("cannot rename to %1: %2").arg(QFileInfo(result.output).fileName(), result.error);
    } else {
        result.ok = true;
    }
    qCDebug(lcExport).noquote() << "DB 转evd 结束";
    return result;
}

bool FileWriteEchoView::fWriteFrame(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    const std::size_t capacity = VoDovuzidEVE::kFrameBufferSize;
    std::size_t beams = 0;
    std::size_t samples = 0;
    // The fan's opening as the beams are laid out (BeamSpread): one rule for
    // the attribute and the resampling, so that the file agrees with itself.
    double spread = VoDovuzidEVE::openingAngle(h);
    // packType 0 and 2 carry raw beam rows; 3 and 4 carry PNG or JPEG images; any other type skips
    // the frame.
    switch (h.packType) {
    case 0:
    case 2: {
        // dataWidth 0 means one byte per sample and 1 means two little-endian bytes; wider data is
        // skipped.
        if (h.dataWidth > 1) {
            static OrvRepeatedLog widthLog(lcExport);
            widthLog(QStringLiteral("未对该类型的数据位宽进行处理"));
            return false;
        }
        const std::size_t W = h.numPerRow;
        const std::size_t H = VoDovuzidEVE::frameRows(h);
        const bool resampled = h.packType == 2;
        const double opening = VoDovuzidEVE::openingAngle(h);
        // Rows that never arrived read as zero, but nothing is read past the frame store.
        if (W * H * (h.dataWidth + 1u) > capacity || (resampled && (H * kResampledBeams > kPingCapacity || W == 0))) {
            static OrvRepeatedLog sizeLog(lcExport);
            sizeLog(QStringLiteral("帧数据超出缓冲区，DB 转evd 丢失一帧"));
            return false;
        }
        if (resampled && !angleHandled(opening))
            return false;
        // Beam data becomes decibels by look-up; an image is resampled first.
        const std::vector<float>& db = decibelTable();
        // Beam data goes straight into m_ping as decibels. Image types keep linear values in
        // m_image, since resampling must interpolate before the logarithm.
        float* target = resampled ? m_image.get() : m_ping.get();
        const std::size_t n = W * H;
        if (h.dataWidth == 0 && resampled) {
            for (std::size_t i = 0; i < n; ++i)
                target[i] = float(data[i]);
        } else if (h.dataWidth == 0) {
            for (std::size_t i = 0; i < n; ++i)
                target[i] = db[data[i]];
        } else if (resampled) {
            for (std::size_t i = 0; i < n; ++i)
                target[i] = float(qFromLittleEndian<uint16_t>(data + 2 * i));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                target[i] = db[qFromLittleEndian<uint16_t>(data + 2 * i)];
        }
        beams = resampled ? std::size_t(kResampledBeams) : W;
        samples = H;
        if (resampled) {
            resample(int(W), int(H), opening);
            toDecibels(beams * samples);
        }
        break;
    }
    case 3:
    case 4: {
        const bool png = h.packType == 3;
        // The image's byte count is in dataHeight; the avoidance targets follow it.
        const std::size_t offered = h.dataHeight > 0 && h.dataHeight <= length ? h.dataHeight : length;
        // QImage::fromData takes an int length, hence the clamp to INT32_MAX.
        const QImage decoded = QImage::fromData(data, int(std::min<std::size_t>(offered, INT32_MAX)),
                                                png ? "PNG" : nullptr);
        const std::size_t W = std::size_t(std::max(decoded.width(), 0));
        const std::size_t H = std::size_t(std::max(decoded.height(), 0));
        // The opening is derived with the decoded image width in place of numPerRow, and
        // BeamSpread uses the same value.
        packageInfo shown = h;
        shown.numPerRow = uint16_t(W);
        const double opening = VoDovuzidEVE::openingAngle(shown);
        spread = opening;
        // Both buffers are checked: m_image must hold W × H pixels and m_ping H × 768 samples.
        if (decoded.isNull() || W * H > kPingCapacity || H * kResampledBeams > kPingCapacity) {
            static OrvRepeatedLog pngLog(lcExport);
            static OrvRepeatedLog jpgLog(lcExport);
            (png ? pngLog : jpgLog)(png ? QStringLiteral("组成png 失败，DB 转evd 丢失一帧")
                                        : QStringLiteral("组成jpg 失败，DB 转evd 丢失一帧"));
            return false;
        }
        if (!angleHandled(opening))
            return false;
        // Grayscale8 gives one byte per pixel. Scanlines may be padded, so rows are copied one by
        // one through constScanLine.
        const QImage grey = decoded.convertToFormat(QImage::Format_Grayscale8);
        for (std::size_t y = 0; y < H; ++y) {
            const uchar* row = grey.constScanLine(int(y));
            float* out = m_image.get() + y * W;
            for (std::size_t x = 0; x < W; ++x)
                out[x] = float(row[x]);
        }
        resample(int(W), int(H), opening);
        beams = kResampledBeams;
        samples = H;
        toDecibels(beams * samples);
        break;
    }
    default: {
        static OrvRepeatedLog typeLog(lcExport);
        typeLog(QStringLiteral("未对该类型的数据进行处理 ") + QString::number(h.packType) +
                QStringLiteral(" FileWriteEchoView::fWriteFrame"));
        return false;
    }
    }

    const std::string head = "<Packet Type=\"MultibeamPing\"><Parameters Time=\"" + pingTime(h.utcTime) +
                             "\" Transducer=\"0\" Channel=\"0\" Source=\"Fileset1: Sv pings formed beams\" "
                             "PingMode=\"Multibeam\"/>";
    // Frequency is always written as 0.000000; only the sound speed comes from the header.
    const std::string calibration = "<Calibration AbsorptionCoeffficent=\"0.4\" Frequency=\"" + fixed6(0.f) +
                                    "\" SoundSpeed=\"" + fixed6(h.acousticVelocity) + "\"/>";
    const std::string angles = "<BeamAngles BeamCount=\"" + std::to_string(beams) + "\" BeamSpread=\"" +
                               fixed6(float(spread)) + "\" BeamAngleMode=\"Constant\"></BeamAngles>";
    const std::string pingData = "<PingData ResultDataType=\"Sv\" StorageDataType=\"Sv\" SamplePrecision=\"Float\" "
                              "StartRange=\"0\" StopRange=\"" +
                              fixed6(h.maxDist) + "\" SampleCount=\"" + std::to_string(samples) + "\">";
    static const char kTail[] = "</PingData></Packet>";
    writeText(head.data(), head.size());
    writeText(calibration.data(), calibration.size());
    writeText(angles.data(), angles.size());
    writeText(pingData.data(), pingData.size());
    const std::size_t count = beams * samples;
    // EVD samples are little-endian floats, so a big-endian host swaps them in place before the
    // write.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        qToLittleEndian<float>(m_ping.get(), qsizetype(count), m_ping.get());
    if (count > 0 && std::fwrite(m_ping.get(), sizeof(float), count, m_out) != count)
        noteWriteFailure();
    writeText(kTail, sizeof kTail - 1);
    // True even after a failed write: failures live in m_writeFailed, which ends convertFile's
    // loop.
    return true;
}

void FileWriteEchoView::resample(int W, int H, double opening)
{
    const std::array<double, kResampledBeams> angles = beamAngles(opening);
    std::array<double, kResampledBeams> sinA{};
    std::array<double, kResampledBeams> cosA{};
    for (int b = 0; b < kResampledBeams; ++b) {
        const double rad = angles[std::size_t(b)] * kPi / 180.0;
        sinA[std::size_t(b)] = std::sin(rad);
        cosA[std::size_t(b)] = std::cos(rad);
    }
    const float* img = m_image.get();
    // The fan's apex is the image's middle column and range runs down the rows. For W = 512, c0 =
    // 255, and the 0° beam samples column 255 at row s.
    const int c0 = (W - 1) / 2;
    auto v = [&](int x, int y) { return double(img[std::size_t(y) * std::size_t(W) + std::size_t(x)]); };
    for (int s = 0; s < H; ++s) {
        float* out = m_ping.get() + std::size_t(s) * kResampledBeams;
        for (int b = 0; b < kResampledBeams; ++b) {
            const double x = c0 + s * sinA[std::size_t(b)];
            const double y = s * cosA[std::size_t(b)];
            // Points outside the image (a fan wider than the image) take its edge.
            const int fx0 = int(std::floor(x));
            const int fy0 = int(std::floor(y));
            // Clamping the integer corners makes points outside the image take the edge pixel. For
            // x = −1.5, both x0 and x1 become 0.
            const int x0 = std::clamp(fx0, 0, W - 1);
            const int x1 = std::clamp(fx0 + 1, 0, W - 1);
            const int y0 = std::clamp(fy0, 0, H - 1);
            const int y1 = std::clamp(fy0 + 1, 0, H - 1);
            const double fx = x - x0;
            const double fy = y - y0;
            // Standard bilinear blend: fx and fy are fractions between the corners inside the
            // image.
            const double top = v(x0, y0) + (v(x1, y0) - v(x0, y0)) * fx;
            const double bottom = v(x0, y1) + (v(x1, y1) - v(x0, y1)) * fx;
            out[b] = float(top + (bottom - top) * fy);
        }
    }
}

void FileWriteEchoView::toDecibels(std::size_t count)
{
    float* p = m_ping.get();
    // Zero samples become minus infinity, matching entry 0 of the decibel table.
    for (std::size_t i = 0; i < count; ++i)
        p[i] = 20.f * std::log10(p[i]);
}

bool FileWriteEchoView::writeText(const char* text, std::size_t length)
{
    if (std::fwrite(text, 1, length, m_out) != length)
        noteWriteFailure();
    // Returns false once any earlier write has failed, not only this one.
    return !m_writeFailed;
}

void FileWriteEchoView::noteWriteFailure()
{
    // The first failure names the cause (a full disk, an I/O error).
    if (!m_writeFailed)
        m_writeError = systemError();
    m_writeFailed = true;
}
