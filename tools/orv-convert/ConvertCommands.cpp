/*
 * Carries out each orv-convert command over the listed recordings, one file after another, and
 * reports every file to ConvertProgress: begin, then updates, then succeeded or failed.
 * runConvertCommand picks the command. evd and nc go through convertEach with an exporter that
 * converts a whole file, while mp4 drives Mp4Conversion step by step and listens to its signals.
 * images pushes the file's packets through a Processing pipeline fed by a PacketRing, then checks
 * the pictures on disk. A failed file sets the status to SomeFailed and the loop goes on, while
 * keepGoing turning false returns Interrupted at once, leaving later files untouched.
 */
#include "ConvertCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cstdio>
#include <vector>

#include "ConvertProgress.h"
#include "FileWriteEchoView.h"
#include "Mp4Conversion.h"
#include "NetCdfExport.h"
#include "PacketRing.h"
#include "Processing.h"
#include "RecordingFile.h"
#include "RecordingSummary.h"
#include "VideoFileWriter.h"

namespace {

// The reason a path is not a readable recording, or an empty text.
QString unreadable(const QString& path)
{
    // The checks are ordered so the first that holds names the reason, e.g. a directory gives "not
    // a file" rather than "not readable".
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (!info.isFile())
        return QStringLiteral("not a file");
    if (!info.isReadable())
        return QStringLiteral("not readable");
    return QString();
}

// Prints each readable recording's summary to standard output and sends failures to progress;
// keepGoing is not consulted, so every listed file is read.
int info(const ConvertOptions& options, ConvertProgress& progress)
{
    int status = AllConverted;
    for (const QString& path : options.files) {
        QString error = unreadable(path);
        RecordingSummary summary;
        // When unreadable already gave a reason, the short-circuit skips RecordingSummary::read
        // and that reason is the one reported.
        if (error.isEmpty() && RecordingSummary::read(path, summary, &error)) {
            std::fputs(summary.text(path).toLocal8Bit().constData(), stdout);
            continue;
        }
        progress.failed(path, error);
        status = SomeFailed;
    }
    return status;
}

// Converts each recording in turn with an exporter whose convertFile reports
// the bytes read and returns a result with ok, output or error; `summary`
// words a success.
template <class Exporter, class Summary>
int convertEach(Exporter& exporter, const ConvertOptions& options, ConvertProgress& progress,
                const std::atomic<bool>& keepGoing, Summary summary)
{
    int status = AllConverted;
    for (const QString& path : options.files) {
        if (const QString error = unreadable(path); !error.isEmpty()) {
            progress.failed(path, error);
            status = SomeFailed;
            continue;
        }
        // The total is the file's byte size, so the bytes-read count from the callback turns into
        // the percentage.
        progress.begin(path, uint64_t(QFileInfo(path).size()));
        const auto r = exporter.convertFile(path, [&](uint64_t read) { progress.update(read); }, keepGoing);
        // Checked after convertFile returns (the exporter gets keepGoing too); an interrupted file
        // is reported neither as succeeded nor as failed.
        if (!keepGoing)
            return Interrupted;
        if (r.ok) {
            progress.succeeded(summary(r));
        } else {
            progress.failed(path, r.error);
            status = SomeFailed;
        }
    }
    return status;
}

int evd(const ConvertOptions& options, ConvertProgress& progress, const std::atomic<bool>& keepGoing)
{
    FileWriteEchoView exporter;
    return convertEach(exporter, options, progress, keepGoing, [](const FileWriteEchoView::Result& r) {
        return QStringLiteral("%1 (%2 pings)").arg(r.output).arg(r.pings);
    });
}

int mp4(const ConvertOptions& options, ConvertProgress& progress, const std::atomic<bool>& keepGoing)
{
    // Settings as a 1024 x 768 display leaves them, so that beam frames get
    // the same video size as the other types.
    DisplaySettings settings;
    settings.showWidth = 1024;
    settings.showHeight = 768;
    Mp4Conversion conversion;
    conversion.post(settings);
    // setCodec is called either way; when isAvailable finds no H.264 encoder only a note goes to
    // standard error.
    if (options.h264) {
        conversion.setCodec(VideoFileWriter::Codec::H264);
        if (!VideoFileWriter::isAvailable(VideoFileWriter::Codec::H264))
            std::fputs("orv-convert: no H.264 encoder in this FFmpeg: the videos are MPEG-4 part 2 (mp4v); "
                       "install FFmpeg's libavcodec with libx264 for H.264\n",
                       stderr);
    }
    int status = AllConverted;
    for (const QString& path : options.files) {
        if (const QString error = unreadable(path); !error.isEmpty()) {
            progress.failed(path, error);
            status = SomeFailed;
            continue;
        }
        const uint64_t size = uint64_t(QFileInfo(path).size());
        QString output;
        // Stays "not converted" if sigMp4FileDone never fires, so such a file counts as failed; an
        // empty why from the signal marks success.
        QString error = QStringLiteral("not converted");
        // The two connections are tied to this per-file object and dropped when it goes out of
        // scope at the end of the iteration; without it the lambdas would write into destroyed
        // locals and one more pair of connections would pile up per file.
        QObject context;
        QObject::connect(&conversion, &Mp4Conversion::sigMp4FileDone, &context,
                         [&](const QString&, const QString& out, const QString& why) {
                             output = out;
                             error = why;
                         });
        // The ratio is scaled to bytes so the bar shares begin's total: 0.25 of a 400 MB file is
        // reported as 100 MB.
        QObject::connect(&conversion, &Mp4Conversion::sigProgress, &context,
                         [&](double ratio) {
                             // A negative ratio is the final report of a failure: the
                             // failure itself comes with sigMp4FileDone.
                             if (ratio >= 0)
                                 progress.update(uint64_t(ratio * double(size)));
                         });
        progress.begin(path, size);
        // Starts one file; the loop then calls fMp4Step until isConvertingMp4 turns false,
        // checking keepGoing before each step.
        conversion.fStartMp4({path});
        while (conversion.isConvertingMp4()) {
            if (!keepGoing) {
                // fStopMp4 is called before returning Interrupted; the file is not reported.
                conversion.fStopMp4();
                return Interrupted;
            }
            conversion.fMp4Step();
        }
        if (error.isEmpty()) {
            progress.succeeded(output);
        } else {
            progress.failed(path, error);
            status = SomeFailed;
        }
    }
    return status;
}

int images(const ConvertOptions& options, ConvertProgress& progress, const std::atomic<bool>& keepGoing)
{
    const QString folder = options.imageFolder;
    const QString suffix = options.imageFormat;
    // mkpath also succeeds when the folder already exists; a folder that cannot be made or written
    // fails the whole command before any file is opened, with the folder named in place of a file.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        progress.failed(folder, QStringLiteral("cannot write pictures in this folder"));
        return SomeFailed;
    }
    PacketRing ring;
    Processing processing(&ring);
    processing.setImageExportFolder(folder);
    // parse admits only png or jpg, so jpg passes 1 and png passes 0.
    processing.DBToImage(suffix == QLatin1String("jpg") ? 1 : 0, true);
    // Each frame the pipeline announces through sig_packageInfo adds its frame number here, and
    // the pictures are checked against this list after the file.
    QList<uint32_t> shown;
    QObject::connect(&processing, &Processing::sig_packageInfo,
                     [&shown](const VoDovuzidEVE::packageInfo& h) { shown << h.frameSerialNum; });

    int status = AllConverted;
    constexpr std::size_t kPacket = RecordingFile::kPacketSize;
    // One read takes 362 whole packets; as the block is a whole number of packets, only the file's
    // last short read can end in a partial packet.
    std::vector<char> block(kPacket * 362);
    for (const QString& path : options.files) {
        QFile file(path);
        QString error = unreadable(path);
        if (error.isEmpty() && !file.open(QIODevice::ReadOnly))
            error = file.errorString();
        if (!error.isEmpty()) {
            progress.failed(path, error);
            status = SomeFailed;
            continue;
        }
        // Cleared per file so the count and the missing pictures refer to this recording only.
        shown.clear();
        progress.begin(path, uint64_t(file.size()));
        uint64_t done = 0;
        qint64 n = 0;
        // The pipeline's frame loop, fed packet by packet as playback feeds it.
        while ((n = file.read(block.data(), qint64(block.size()))) >= qint64(kPacket)) {
            // Only whole packets are pushed: with n of 2.5 packets the loop pushes two and drops
            // the trailing half packet.
            for (qint64 i = 0; i + qint64(kPacket) <= n; i += qint64(kPacket)) {
                // Checked per packet, so an interrupt takes effect within one packet.
                if (!keepGoing)
                    return Interrupted;
                ring.push(reinterpret_cast<const uint8_t*>(block.data() + i), kPacket);
                processing.fTakePacket();
            }
            // Counts all bytes read, the dropped partial packet too, so the bar reaches the file
            // size.
            done += uint64_t(n);
            progress.update(done);
            // A read shorter than the block means end of file; breaking saves one more read that
            // would return 0.
            if (n < qint64(block.size()))
                break;
        }
        // A picture is missing when folder/frame.suffix does not exist, e.g. outImage/42.png for
        // frame 42.
        int missing = 0;
        for (uint32_t frame : shown)
            missing += !QFile::exists(QStringLiteral("%1/%2.%3").arg(folder).arg(frame).arg(suffix));
        // A read error takes precedence over the picture checks, and a file that gave no frame
        // fails as "no frame to draw".
        if (n < 0) {
            progress.failed(path, file.errorString());
            status = SomeFailed;
        } else if (shown.isEmpty()) {
            progress.failed(path, QStringLiteral("no frame to draw"));
            status = SomeFailed;
        } else if (missing > 0) {
            progress.failed(path, QStringLiteral("%1 of %2 pictures could not be written in %3")
                                      .arg(missing)
                                      .arg(shown.size())
                                      .arg(folder));
            status = SomeFailed;
        } else {
            progress.succeeded(QStringLiteral("%1 pictures in %2").arg(shown.size()).arg(folder));
        }
    }
    return status;
}

// Skipped frames are named in the file's line, with the output.
QString netCdfSummary(const NetCdfExport::Result& r)
{
    // Example: output "a.nc" with 120 pings, 1 group and 3 demodulation frames gives "a.nc (120
    // pings in 1 group; 3 demodulation frames skipped)"; kinds with a zero count are left out.
    QString text = QStringLiteral("%1 (%2 pings in %3 %4").arg(r.output).arg(r.pings).arg(r.groups)
                       .arg(r.groups == 1 ? QStringLiteral("group") : QStringLiteral("groups"));
    const QList<QPair<uint64_t, QString>> skipped = {
        {r.demodulation, QStringLiteral("demodulation")},
        {r.directionOfArrival, QStringLiteral("direction-of-arrival")},
        {r.unusable, QStringLiteral("unusable")}};
    for (const auto& [count, kind] : skipped)
        if (count > 0)
            text += QStringLiteral("; %1 %2 frames skipped").arg(count).arg(kind);
    return text + QLatin1Char(')');
}

int nc(const ConvertOptions& options, ConvertProgress& progress, const std::atomic<bool>& keepGoing)
{
    NetCdfExport exporter(options.deflateLevel);
    return convertEach(exporter, options, progress, keepGoing, netCdfSummary);
}

} // namespace

int runConvertCommand(const ConvertOptions& options, ConvertProgress& progress, const std::atomic<bool>& keepGoing)
{
    switch (options.command) {
    case ConvertOptions::Command::Info: return info(options, progress);
    case ConvertOptions::Command::Evd: return evd(options, progress, keepGoing);
    case ConvertOptions::Command::Mp4: return mp4(options, progress, keepGoing);
    case ConvertOptions::Command::Images: return images(options, progress, keepGoing);
    case ConvertOptions::Command::Nc: return nc(options, progress, keepGoing);
    }
    // Reached only for a command value outside the enumerators, since each case returns.
    return UsageError;
}
