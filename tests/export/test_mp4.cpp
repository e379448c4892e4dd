// Recording-to-MP4 conversion, and the window video:
// frame rates, every complete frame in the video (read back with ffprobe),
// several recordings, damaged JPEG frames, stopping, the fitting rule, fans
// composed straight into the encoder's frame, the video writer's module missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <vector>

#include "ColorTable.h"
#include "DisplaySettings.h"
#include "ExportFile.h"
#include "ExportSupport.h"
#include "FrameComposer.h"
#include "FrameFormer.h"
#include "FrameWorkerLink.h"
#include "LogCapture.h"
#include "Mp4Conversion.h"
#include "OpenCVCreateVideo.h"
#include "VideoFileWriter.h"
#include "VideoWriterModule.h"
#include "Wait.h"

using namespace exporttest;

namespace {

QString artifact(const QString& name)
{
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return QStringLiteral(ORV_TEST_ARTIFACTS "/") + name;
}

// The video conversion wired to a state model with a 1024 x 768 display as
// the station wires it, and what a conversion reports.
struct Mp4Fixture {
    Mp4Fixture()
    {
        info.setShowImageWidth(1024);
        info.setShowImageHeight(768);
        QObject::connect(&info, &InformationCenter::sigTipsCMD, &context, [this](const QString& t) { tips << t; });
        QObject::connect(&info, &InformationCenter::sigDBToMP4ChangedRatio, &context,
                         [this](double r) { ratios << r; });
        QObject::connect(&proc, &Mp4Conversion::sigMp4FileDone, &context,
                         [this](const QString& in, const QString& out, const QString& error) {
                             done << QStringList{in, out, error};
                         });
        QCoreApplication::processEvents();
    }
    ~Mp4Fixture() { proc.stop(); }

    // Runs a conversion on the worker thread as the interface starts it.
    void convert(const QStringList& files)
    {
        proc.start();
        emit info.sigDBToMP4(files);
        EXPECT_TRUE(info.pauseWindow());
        EXPECT_TRUE(waitUntil([this] { return !proc.isConvertingMp4() && !info.pauseWindow(); }, 120000));
        proc.stop();
        QCoreApplication::processEvents();
    }

    InformationCenter info;
    PacketRing ring;
    Processing worker{&ring};
    Mp4Conversion proc;
    FrameWorkerLink link{&info, &worker, &proc};
    QObject context;
    QStringList tips;
    QList<double> ratios;
    QList<QStringList> done;
};

// Skips the calling test when ffprobe is not installed.
#define REQUIRE_FFPROBE()                                                                                            \
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())                                                         \
    GTEST_SKIP() << "ffprobe is not installed (scripts/install-deps)"

} // namespace

// Work cycles the writer takes as they are, one it cannot encode (66.667 fps:
// the nearest rate it accepts is used), none at all (10 fps), and an odd
// frame height: every complete frame is in the video.
TEST(Mp4Export, FrameRateAndEveryCompleteFrame)
{
    REQUIRE_FFPROBE();
    struct Case {
        float workCycle;
        double displayHeight;
        double rate;
    };
    const Case cases[] = {
        {0.1f, 768, 10}, {0.15f, 768, 6.667}, {0.015f, 768, 66.67}, {0.f, 768, 10}, {-1.f, 768, 10}, {0.1f, 601, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "work cycle " << c.workCycle << ", height " << c.displayHeight);
        QTemporaryDir dir;
        // Twelve complete frames and a last one that lost its last packet.
        QByteArray bytes = beamRecording(12, c.workCycle);
        bytes += beamFrame(13, 64, 100, c.workCycle).left(99 * kRecord);
        writeFile(dir.filePath("survey.DB"), bytes);

        Mp4Fixture f;
        f.info.setShowImageHeight(c.displayHeight);
        f.convert({QUrl::fromLocalFile(dir.filePath("survey.DB")).toString()});

        const QMap<QString, QString> video = probeVideo(dir.filePath("survey.mp4"));
        EXPECT_EQ(video.value("nb_read_frames"), "12");
        EXPECT_NEAR(rateOf(video.value("r_frame_rate")), c.rate, 0.001);
        ASSERT_EQ(f.done.size(), 1);
        EXPECT_EQ(f.done[0], (QStringList{dir.filePath("survey.DB"), dir.filePath("survey.mp4"), QString()}));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"survey.DB", "survey.mp4"}));
    }
}

// Two recordings in their own folders give two videos; progress rises over
// both; a recording that cannot be opened is reported and skipped; the
// interface is paused throughout and hears of the start and the end once.
TEST(Mp4Export, SeveralRecordings)
{
    REQUIRE_FFPROBE();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("one");
    QDir(dir.path()).mkpath("two");
    writeFile(dir.filePath("one/a.DB"), beamRecording(8));
    writeFile(dir.filePath("two/b.DB"), beamRecording(8, 0.1f, 50));
    Mp4Fixture f;
    f.convert({QUrl::fromLocalFile(dir.filePath("one/a.DB")).toString(), dir.filePath("missing.DB"),
               dir.filePath("two/b.DB")});

    EXPECT_EQ(probeVideo(dir.filePath("one/a.mp4")).value("nb_read_frames"), "8");
    EXPECT_EQ(probeVideo(dir.filePath("two/b.mp4")).value("nb_read_frames"), "8");
    EXPECT_EQ(f.tips.count("DB 转 mp4 开始"), 1);
    EXPECT_EQ(f.tips.count("DB 转 mp4 结束"), 1);
    EXPECT_EQ(f.tips.last(), "DB 转 mp4 结束");
    ASSERT_EQ(f.done.size(), 3);
    EXPECT_EQ(f.done[1][0], dir.filePath("missing.DB"));
    EXPECT_FALSE(f.done[1][2].isEmpty());
    EXPECT_TRUE(f.done[2][2].isEmpty());
    ASSERT_FALSE(f.ratios.isEmpty());
    EXPECT_TRUE(std::is_sorted(f.ratios.begin(), f.ratios.end()));
    EXPECT_TRUE(std::any_of(f.ratios.begin(), f.ratios.end(), [](double r) { return r > 0 && r < 0.5; }));
    EXPECT_TRUE(std::any_of(f.ratios.begin(), f.ratios.end(), [](double r) { return r > 0.5 && r < 1; }));
    EXPECT_DOUBLE_EQ(f.ratios.last(), 1.0);

    // The first frame as the video shows it, for a look.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (!ffmpeg.isEmpty()) {
        QProcess::execute(ffmpeg, {"-v", "error", "-y", "-i", dir.filePath("one/a.mp4"), "-frames:v", "1",
                                   artifact("mp4_beam_frame.png")});
    }
}

// The recordings of one conversion, and the next conversion, are assembled
// afresh: a frame left incomplete at the end of one recording does not
// take in the next recording's packets, and a next recording that starts
// with the serial of the frame just completed does not lose that frame as
// a late one.
TEST(Mp4Export, EachRecordingIsAssembledAfresh)
{
    REQUIRE_FFPROBE();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("one");
    QDir(dir.path()).mkpath("two");
    // Frames 1 to 6 and frame 7 without its last packet; then frames 6 to 11.
    writeFile(dir.filePath("one/a.DB"), beamRecording(6) + beamFrame(7).left(99 * kRecord));
    writeFile(dir.filePath("two/b.DB"), beamRecording(6, 0.1f, 6));
    Mp4Fixture f;
    for (int conversion = 0; conversion < 2; ++conversion) {
        SCOPED_TRACE(testing::Message() << "conversion " << conversion);
        f.done.clear();
        f.convert({dir.filePath("one/a.DB"), dir.filePath("two/b.DB")});
        ASSERT_EQ(f.done.size(), 2);
        EXPECT_TRUE(f.done[0][2].isEmpty()) << f.done[0][2].toStdString();
        EXPECT_TRUE(f.done[1][2].isEmpty()) << f.done[1][2].toStdString();
        EXPECT_EQ(probeVideo(dir.filePath("one/a.mp4")).value("nb_read_frames"), "6");
        EXPECT_EQ(probeVideo(dir.filePath("two/b.mp4")).value("nb_read_frames"), "6");
    }
}

// A JPEG frame that lost a packet is left out, as on the display.
TEST(Mp4Export, DamagedJpegFramesAreDropped)
{
    REQUIRE_FFPROBE();
    QTemporaryDir dir;
    LogCapture log;
    QImage picture(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.scanLine(y)[x] = uchar((x + y) % 256);
    QByteArray bytes;
    for (uint32_t frame = 1; frame <= 5; ++frame)
        bytes += imageFrame(frame, 4, picture, frame == 3 ? QList<int>{1} : QList<int>{});
    writeFile(dir.filePath("jpeg.DB"), bytes);
    const int packets = int((::encodeImage(picture, "JPEG").size() + 199) / 200);

    Mp4Fixture f;
    f.convert({dir.filePath("jpeg.DB")});
    EXPECT_EQ(probeVideo(dir.filePath("jpeg.mp4")).value("nb_read_frames"), "4");
    EXPECT_EQ(log.count(QStringLiteral("jpg 数据损坏，丢弃。数据总包数：%1 当前写入的包数：%2").arg(packets).arg(packets - 1)),
              1);

    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (!ffmpeg.isEmpty()) {
        QProcess::execute(ffmpeg, {"-v", "error", "-y", "-i", dir.filePath("jpeg.mp4"), "-frames:v", "1",
                                   artifact("mp4_jpeg_frame.png")});
    }
}

// Stopped part-way (a tool's interrupt, or the station closing), the
// unfinished video is removed; nothing looks like a whole video.
TEST(Mp4Export, StoppedConversionLeavesNoVideo)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("long.DB"), beamRecording(30));
    Mp4Fixture f;
    f.proc.fStartMp4({dir.filePath("long.DB")});
    const QString temp = dir.filePath("long.mp4.part.mp4");
    for (int i = 0; i < 100000 && !QFile::exists(temp); ++i)
        f.proc.fMp4Step();
    ASSERT_TRUE(QFile::exists(temp));
    f.proc.fStopMp4();
    EXPECT_FALSE(f.proc.isConvertingMp4());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.info.pauseWindow());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.DB"});
    ASSERT_EQ(f.done.size(), 1);
    EXPECT_EQ(f.done[0][2], "stopped");

    // The same when the worker is deleted in the middle of a conversion.
    {
        Mp4Fixture g;
        g.proc.fStartMp4({dir.filePath("long.DB")});
        for (int i = 0; i < 100000 && !QFile::exists(temp); ++i)
            g.proc.fMp4Step();
        ASSERT_TRUE(QFile::exists(temp));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.DB"});
}

TEST(Mp4Export, FittingKeepsTheAspectWithBlackBars)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::white);
    // Into a taller frame: scaled to the width, bars above and below.
    const QImage tall = VideoFileWriter::fitIntoFrame(wide, QSize(100, 100));
    ASSERT_EQ(tall.size(), QSize(100, 100));
    EXPECT_EQ(tall.pixelColor(50, 10), QColor(Qt::black));
    EXPECT_EQ(tall.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(tall.pixelColor(50, 90), QColor(Qt::black));
    // Into a wider frame: scaled to the height, bars left and right.
    const QImage broad = VideoFileWriter::fitIntoFrame(wide, QSize(400, 100));
    ASSERT_EQ(broad.size(), QSize(400, 100));
    EXPECT_EQ(broad.pixelColor(50, 50), QColor(Qt::black));
    EXPECT_EQ(broad.pixelColor(200, 50), QColor(Qt::white));
    EXPECT_EQ(broad.pixelColor(350, 50), QColor(Qt::black));

    EXPECT_DOUBLE_EQ(VideoFileWriter::rateForWorkCycle(0.1f), double(1.f / 0.1f));
    EXPECT_DOUBLE_EQ(VideoFileWriter::rateForWorkCycle(0.f), 10.0);
    EXPECT_DOUBLE_EQ(VideoFileWriter::rateForWorkCycle(std::nanf("")), 10.0);
    // A work cycle so short that its rate overflows to infinity, which no
    // encoder takes (the encoder's time-base search never ended on it).
    EXPECT_DOUBLE_EQ(VideoFileWriter::rateForWorkCycle(1e-40f), 10.0);
    VideoFileWriter writer;
    QTemporaryDir dir;
    for (const double fps : {std::numeric_limits<double>::infinity(), 0.0, std::nan("")})
        EXPECT_FALSE(writer.open(dir.filePath("rate.mp4"), fps, QSize(64, 48))) << fps;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("rate.mp4")));
}

namespace {

// The grey level of every frame of a video, decoded by ffmpeg; empty when
// it cannot be read.
QList<int> greyLevels(const QString& path, const QSize& size)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("ffmpeg"),
            {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray pixels = p.readAllStandardOutput();
    const int area = size.width() * size.height();
    QList<int> levels;
    for (qsizetype at = 0; at + area <= pixels.size(); at += area) {
        long sum = 0;
        for (int i = 0; i < area; ++i)
            sum += uchar(pixels[at + i]);
        levels << int(sum / area);
    }
    return levels;
}

} // namespace

// The writer queues frames a few behind its caller: every frame reaches the
// video in the order written and as it was when written, although the caller
// paints the next one into the same image at once (as a composer reuses its
// picture); a file discarded with frames still queued leaves nothing, and
// the writer then starts the next file with an empty queue.
TEST(Mp4Export, WriterKeepsEveryFrameInOrderAcrossFiles)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps)";
    QTemporaryDir dir;
    const QSize size(64, 48);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    VideoFileWriter writer;

    ASSERT_TRUE(writer.open(dir.filePath("dropped.mp4"), 10, size));
    for (int i = 0; i < 6; ++i) {
        image.fill(qRgb(250, 250, 250));
        writer.write(image);
    }
    writer.discard();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    for (const int frames : {1, 12}) {
        SCOPED_TRACE(frames);
        const QString name = dir.filePath(QStringLiteral("order%1.mp4").arg(frames));
        ASSERT_TRUE(writer.open(name, 10, size));
        QList<int> written;
        for (int i = 0; i < frames; ++i) {
            const int level = 16 + 18 * i;
            image.fill(qRgb(level, level, level));
            writer.write(image);
            // The writer holds its own copy: the caller's picture is its own again.
            EXPECT_TRUE(image.isDetached());
            written << level;
        }
        QString why;
        ASSERT_TRUE(writer.finish(&why)) << why.toStdString();
        const QList<int> read = greyLevels(name, size);
        ASSERT_EQ(read.size(), frames);
        for (int i = 0; i < frames; ++i)
            EXPECT_NEAR(read[i], written[i], 6) << "frame " << i;
    }
}

// The window video beside a recording: ten frames a second at the window's
// size when filming started; a resized window is fitted; a second start
// continues the same file; a writer that cannot open is refused.
TEST(WindowVideo, FilmsTheWindowBesideTheRecording)
{
    REQUIRE_FFPROBE();
    QTemporaryDir dir;
    QQuickWindow window;
    window.setColor(QColor(0x20, 0x80, 0xc0));
    window.resize(321, 241);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));

    OpenCVCreateVideo video;
    const QString recording = QUrl::fromLocalFile(dir.filePath("survey.DB")).toString();
    ASSERT_TRUE(video.fCreateVideoCtx(recording, &window));
    for (int i = 0; i < 3; ++i)
        video.fWriteFrame();
    window.resize(500, 200);
    QCoreApplication::processEvents();
    video.fWriteFrame();
    EXPECT_TRUE(video.fCreateVideoCtx(recording, &window));
    video.fWriteFrame();
    video.fReleaseVideoCtx();
    video.fWriteFrame();

    const QMap<QString, QString> probe = probeVideo(dir.filePath("survey.mp4"));
    EXPECT_EQ(probe.value("nb_read_frames"), "5");
    EXPECT_NEAR(rateOf(probe.value("r_frame_rate")), 10, 1e-9);
    // The window's size when filming started (this writer may make odd sizes even).
    EXPECT_NEAR(probe.value("width").toInt(), 321, 1);
    EXPECT_NEAR(probe.value("height").toInt(), 241, 1);

    EXPECT_FALSE(video.fCreateVideoCtx(dir.filePath("no/such/folder/x.DB"), &window));
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/x.mp4")));
}

// OpenCV's writer reports no failed write: a video that does not read back
// whole (here the file may not grow past 16 KiB) is removed, the recording
// is reported with the reason, and the conversion ends with its failed
// report and without the end tip.
TEST(Mp4Export, VideoThatDoesNotReadBackWholeIsRemovedAndReported)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("survey.DB"), beamRecording(20));
    Mp4Fixture f;
    {
        FileSizeLimit limit(16 * 1024);
        f.convert({dir.filePath("survey.DB")});
    }
    ASSERT_EQ(f.done.size(), 1);
    EXPECT_TRUE(f.done[0][1].isEmpty());
    EXPECT_TRUE(f.done[0][2].startsWith("survey.mp4 ")) << f.done[0][2].toStdString();
    EXPECT_TRUE(f.done[0][2].endsWith(" (disk full or write error)")) << f.done[0][2].toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"survey.DB"});
    EXPECT_EQ(f.tips, QStringList{"DB 转 mp4 开始"});
    ASSERT_FALSE(f.ratios.isEmpty());
    EXPECT_DOUBLE_EQ(f.ratios.last(), ExportFile::kReportFailed);
    EXPECT_TRUE(std::all_of(f.ratios.begin(), f.ratios.end() - 1,
                            [](double r) { return r >= 0 && r <= ExportFile::kProgressBeforeEnd; }));

    // Written whole, the same recording gives its video and the done report.
    Mp4Fixture again;
    again.convert({dir.filePath("survey.DB")});
    ASSERT_EQ(again.done.size(), 1);
    EXPECT_TRUE(again.done[0][2].isEmpty()) << again.done[0][2].toStdString();
    EXPECT_DOUBLE_EQ(again.ratios.last(), ExportFile::kReportDone);
    EXPECT_EQ(again.tips.last(), "DB 转 mp4 结束");
    EXPECT_TRUE(QFile::exists(dir.filePath("survey.mp4")));
}

// The video writer is a module loaded on first use. Where it cannot be
// found, everything that writes a video fails with the reason and nothing
// is left behind: the codec question, the writer, a conversion (asked for
// H.264: the fallback tip, then each recording's failure) and the window
// video; the module's absence is logged once. Found again, it writes.
TEST(Mp4Export, WithoutTheVideoWriterModuleEveryVideoFailsWithTheReason)
{
    QTemporaryDir dir;
    QTemporaryDir empty;
    struct SearchAsUsual {
        ~SearchAsUsual() { VideoWriterModule::searchOnlyIn(QString()); }
    } restore;
    VideoWriterModule::searchOnlyIn(empty.path());
    LogCapture log("orv.export");
    const QString missing = QStringLiteral("the video writer module orv-videowriter.so is not installed (looked for %1)")
                                .arg(QDir(empty.path()).filePath("orv-videowriter.so"));

    for (VideoFileWriter::Codec codec : {VideoFileWriter::Codec::Mpeg4Part2, VideoFileWriter::Codec::H264}) {
        QString why;
        EXPECT_FALSE(VideoFileWriter::isAvailable(codec, &why));
        EXPECT_EQ(why, missing);
    }

    VideoFileWriter writer;
    QString error;
    EXPECT_FALSE(writer.open(dir.filePath("direct.mp4"), 10, QSize(64, 48), &error));
    EXPECT_EQ(error, missing);
    EXPECT_FALSE(writer.isOpen());
    writer.write(QImage(64, 48, QImage::Format_RGB32));
    EXPECT_FALSE(writer.finish(&error));

    writeFile(dir.filePath("one.DB"), beamRecording(3));
    writeFile(dir.filePath("two.DB"), beamRecording(3));
    Mp4Fixture f;
    f.info.setMp4Codec(int(VideoFileWriter::Codec::H264));
    f.convert({dir.filePath("one.DB"), dir.filePath("two.DB")});
    ASSERT_EQ(f.done.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString name = i == 0 ? "one" : "two";
        EXPECT_EQ(f.done[i], (QStringList{dir.filePath(name + ".DB"), QString(),
                                          QStringLiteral("cannot create the video %1.mp4: %2").arg(name, missing)}));
    }
    EXPECT_EQ(f.tips, (QStringList{"H.264 编码器不可用，改用 MPEG-4 (mp4v) 导出", "DB 转 mp4 开始"}));
    ASSERT_FALSE(f.ratios.isEmpty());
    EXPECT_DOUBLE_EQ(f.ratios.last(), ExportFile::kReportFailed);

    QQuickWindow window;
    window.resize(64, 48);
    OpenCVCreateVideo video;
    EXPECT_FALSE(video.fCreateVideoCtx(QUrl::fromLocalFile(dir.filePath("three.DB")).toString(), &window));
    video.fWriteFrame();
    video.fReleaseVideoCtx();

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"one.DB", "two.DB"}));
    EXPECT_EQ(log.count(QStringLiteral("视频编码模块无法载入")), 1) << log.lines().join('\n').toStdString();

    VideoWriterModule::searchOnlyIn(QString());
    EXPECT_TRUE(writer.open(dir.filePath("direct.mp4"), 10, QSize(64, 48), &error));
    writer.write(QImage(64, 48, QImage::Format_RGB32));
    EXPECT_TRUE(writer.finish(&error)) << error.toStdString();
}

namespace {

// A picture with detail everywhere, so that a pixel taken from the wrong
// place shows; 32-bit pictures get an alpha that varies too.
QImage detailedPicture(const QSize& size, QImage::Format format, int seed)
{
    QImage img(size, QImage::Format_Indexed8);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.scanLine(y)[x] = uint8_t((x * 7 + y * 13 + (x * y) / 5 + seed * 31) & 0xff);
    if (format == QImage::Format_Indexed8)
        return img;
    img.setColorTable(ColorTable::instance().palette(ColorTable::colorName(3)));
    QImage wide = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(wide.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = (row[x] & 0xffffffu) | (QRgb((x + 2 * y) % 256) << 24);
    }
    return wide;
}

} // namespace

// Fan frames are composed straight into the encoder's BGR frame. That frame
// must hold exactly what the writer makes of the composed picture (the first
// three bytes of each 32-bit pixel), texts and all, frame after frame with
// changing texts: into a fresh frame, into one the composer filled before
// (which keeps its background), and into one that something else wrote over.
// Nothing outside the frame's even size may be written.
TEST(Mp4Export, FanComposedIntoTheEncoderFrameEqualsTheComposedPicture)
{
    struct Case {
        const char* name;
        uint8_t packType;
        float angle;
        QSize source;
        QImage::Format format;
        bool mirrorHor;
        bool mirrorVec;
        double showHeight;
        bool direct; // composed into the encoder's frame, else a picture
    };
    const Case cases[] = {
        {"beams, 120 degrees", VoDovuzidEVE::PacketType::BeamData, 120, {842, 486}, QImage::Format_Indexed8, false,
         false, 768, true},
        {"mirrored both ways", VoDovuzidEVE::PacketType::BeamData, 90, {687, 486}, QImage::Format_Indexed8, true, true,
         768, true},
        {"full circle, fan pixels beside the texts", VoDovuzidEVE::PacketType::BeamData, 360, {600, 600},
         QImage::Format_Indexed8, false, false, 768, true},
        {"odd display height", VoDovuzidEVE::PacketType::BeamData, 120, {842, 486}, QImage::Format_Indexed8, false,
         false, 601, true},
        {"display lower than the texts", VoDovuzidEVE::PacketType::BeamData, 120, {842, 486},
         QImage::Format_Indexed8, false, false, 70, true},
        {"device picture with transparency", VoDovuzidEVE::PacketType::SectorPng, 120, {500, 300},
         QImage::Format_ARGB32, false, false, 768, true},
        {"demodulation channels", VoDovuzidEVE::PacketType::Demodulation, 120, {64, 200}, QImage::Format_Indexed8,
         false, false, 768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySettings settings;
        settings.showWidth = 1024;
        settings.showHeight = c.showHeight;
        settings.mirrorHor = c.mirrorHor;
        settings.mirrorVec = c.mirrorVec;
        settings.colorTable = 4;
        FrameComposer reference(FrameComposer::Output::Video);
        FrameComposer direct(FrameComposer::Output::Video);
        reference.setSettings(settings);
        direct.setSettings(settings);

        // The encoder's frame: rows with room after them, one row more.
        std::vector<uchar> memory;
        std::size_t stride = 0;
        QSize even;
        uint64_t contents = 0;
        constexpr uchar kUntouched = 0xab;

        for (uint32_t frame : {7u, 8u, 9u}) {
            SCOPED_TRACE(frame);
            const QImage source = detailedPicture(c.source, c.format, int(frame));
            packageInfo h = beamHeader(frame, 64, 100);
            h.packType = c.packType;
            h.horAngleReso = c.angle;
            h.workMode = uint8_t(frame);
            h.utcTime += frame * 1000ull;
            const QImage composed = reference.compose(source, h);
            const QSize size = direct.videoFrameSize(source, h);
            if (!c.direct) {
                EXPECT_TRUE(size.isEmpty());
                continue;
            }
            ASSERT_EQ(composed.format(), QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(size, composed.size());
            if (memory.empty()) {
                even = QSize(size.width() & ~1, size.height() & ~1);
                stride = std::size_t(size.width()) * 3 + 7;
                memory.assign(stride * std::size_t(size.height() + 1), kUntouched);
            }
            ASSERT_EQ(even, QSize(size.width() & ~1, size.height() & ~1));
            if (frame == 9) {
                // Written over by someone else.
                for (int y = 0; y < even.height(); ++y)
                    std::memset(memory.data() + std::size_t(y) * stride, 0x11, std::size_t(even.width()) * 3);
                contents = 0;
            }
            direct.composeVideo(source, h, BgrFrame{memory.data(), stride, even, &contents});
            EXPECT_NE(contents, 0u);

            int differing = 0;
            int outside = 0;
            for (int y = 0; y <= size.height(); ++y) {
                const uchar* row = memory.data() + std::size_t(y) * stride;
                const uchar* want = y < size.height() ? composed.constScanLine(y) : nullptr;
                for (std::size_t b = 0; b < stride; ++b) {
                    const int x = int(b / 3);
                    if (y < even.height() && x < even.width())
                        differing += row[b] != want[4 * x + int(b % 3)];
                    else
                        outside += row[b] != kUntouched;
                }
            }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(outside, 0);
        }
    }
}

// A recording whose fan changes its geometry part-way: frames of the new
// size are fitted into the video's frame; none is lost.
TEST(Mp4Export, FanOfAnotherSizePartWayIsFittedAndKept)
{
    REQUIRE_FFPROBE();
    QTemporaryDir dir;
    QByteArray bytes = beamRecording(5);
    for (uint32_t frame = 6; frame <= 10; ++frame) {
        // 60 degrees: a narrower fan, fitted by height.
        QByteArray samples = beamFrame(frame);
        for (int at = 0; at < samples.size(); at += kRecord) {
            packageInfo h = packageInfo::decode(samples.constData() + at);
            h.horAngleReso = 60;
            h.encode(reinterpret_cast<uint8_t*>(samples.data() + at));
        }
        bytes += samples;
    }
    writeFile(dir.filePath("turn.DB"), bytes);

    // The two fans' video pictures differ in size, so that the second is fitted.
    DisplaySettings settings;
    settings.showWidth = 1024;
    settings.showHeight = 768;
    FrameFormer former;
    former.setSettings(settings);
    FrameComposer composer(FrameComposer::Output::Video);
    composer.setSettings(settings);
    QSize sizes[2];
    for (int i = 0; i < 2; ++i) {
        packageInfo h = beamHeader(1, 64, 100);
        h.horAngleReso = i == 0 ? 120 : 60;
        const QByteArray samples(64 * 100, char(90));
        ASSERT_TRUE(former.form(h, reinterpret_cast<const uint8_t*>(samples.constData()), std::size_t(samples.size())));
        sizes[i] = composer.videoFrameSize(former.image(), former.header());
        ASSERT_FALSE(sizes[i].isEmpty());
    }
    ASSERT_NE(sizes[0], sizes[1]);

    Mp4Fixture f;
    f.convert({dir.filePath("turn.DB")});
    ASSERT_EQ(f.done.size(), 1);
    EXPECT_TRUE(f.done[0][2].isEmpty()) << f.done[0][2].toStdString();
    EXPECT_EQ(probeVideo(dir.filePath("turn.mp4")).value("nb_read_frames"), "10");
}
