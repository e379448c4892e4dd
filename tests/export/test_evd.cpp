// EVD export: the file layout byte for byte, the resampling into 768 beams,
// progress over several files, refusal while running, skipped frames, and
// outputs that never look whole unless they are.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

#include "ExportFile.h"
#include "FileUrl.h"
#include "ExportSupport.h"
#include "FileWriteEchoView.h"

using namespace exporttest;

namespace {

QByteArray floatsLE(std::initializer_list<float> values)
{
    QByteArray out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            out += char((bits >> (8 * i)) & 0xff);
    }
    return out;
}

// The ping time as the C library formats local time.
QByteArray localTime(uint64_t utcMs)
{
    const std::time_t seconds = std::time_t(utcMs / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &tm);
    return QByteArray(text) + QByteArray::number(1000 + utcMs % 1000).mid(1).prepend('.');
}

FileWriteEchoView::Result convert(FileWriteEchoView& exporter, const QString& path)
{
    const std::atomic<bool> keepGoing{true};
    return exporter.convertFile(path, nullptr, keepGoing);
}

QByteArray pingHeaderOf(const QByteArray& evd, int ping)
{
    int at = -1;
    for (int i = 0; i <= ping; ++i)
        at = evd.indexOf("<Packet Type=\"MultibeamPing\">", at + 1);
    return at < 0 ? QByteArray() : evd.mid(at, evd.indexOf("\">", evd.indexOf("<PingData", at)) + 2 - at);
}

} // namespace

TEST(EvdExport, BeamFramesByteForByte)
{
    QTemporaryDir dir;
    const uint8_t samples[2][12] = {{100, 1, 10, 100, 1, 1, 100, 10, 10, 100, 1, 100},
                                    {1, 1, 1, 1, 100, 100, 100, 100, 10, 10, 10, 10}};
    QByteArray recording;
    for (int f = 0; f < 2; ++f) {
        packageInfo h = beamHeader(uint32_t(5 + f), 4, 3);
        recording += frameRecords(h, QByteArray(reinterpret_cast<const char*>(samples[f]), 12), 4);
    }
    // A partial packet at the end (an interrupted copy) is not a packet.
    writeFile(dir.filePath("survey.DB"), recording + QByteArray(300, '\x07'));

    FileWriteEchoView exporter;
    const FileWriteEchoView::Result r = convert(exporter, dir.filePath("survey.DB"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.output, dir.filePath("survey.evd"));
    EXPECT_EQ(r.pings, 2u);

    QByteArray expected = "<FileInfo Type=\"EVD\" FormatVersion=\"2.0\" Writer=\"Orvantis/TestHead\"/>"
                          "<Packet Type=\"TransducerList\"><Transducer ID=\"0\" Echosounder=\"BioSonics DT\"/></Packet>";
    const std::initializer_list<float> decibels[2] = {{40, 0, 20, 40, 0, 0, 40, 20, 20, 40, 0, 40},
                                                      {0, 0, 0, 0, 40, 40, 40, 40, 20, 20, 20, 20}};
    for (int f = 0; f < 2; ++f) {
        expected += "<Packet Type=\"MultibeamPing\"><Parameters Time=\"" + localTime(1709820309042ull + (5 + f) * 100) +
                    "\" Transducer=\"0\" Channel=\"0\" Source=\"Fileset1: Sv pings formed beams\" "
                    "PingMode=\"Multibeam\"/>"
                    "<Calibration AbsorptionCoeffficent=\"0.4\" Frequency=\"0.000000\" SoundSpeed=\"1500.000000\"/>"
                    "<BeamAngles BeamCount=\"4\" BeamSpread=\"120.000000\" BeamAngleMode=\"Constant\"></BeamAngles>"
                    "<PingData ResultDataType=\"Sv\" StorageDataType=\"Sv\" SamplePrecision=\"Float\" StartRange=\"0\" "
                    "StopRange=\"20.000000\" SampleCount=\"3\">" +
                    floatsLE(decibels[f]) + "</PingData></Packet>";
    }
    EXPECT_EQ(readAll(r.output), expected);
    EXPECT_FALSE(QFile::exists(r.output + ".part"));
}

TEST(EvdExport, SixteenBitSamplesAreLittleEndian)
{
    QTemporaryDir dir;
    packageInfo h = beamHeader(1, 2, 1);
    h.dataWidth = 1;
    const QByteArray samples("\x64\x00\xe8\x03", 4); // 100 and 1000
    writeFile(dir.filePath("w16.DB"), frameRecords(h, samples, 4));
    FileWriteEchoView exporter;
    const FileWriteEchoView::Result r = convert(exporter, dir.filePath("w16.DB"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(readAll(r.output).contains("SampleCount=\"1\">" + floatsLE({40, 60}) + "</PingData>"));
}

// A corrupt header's time (far beyond any calendar) still gives its ping.
TEST(EvdExport, TimeBeyondTheCalendarKeepsThePing)
{
    QTemporaryDir dir;
    const uint64_t times[] = {std::numeric_limits<uint64_t>::max(), 18302063728033398999ull,
                              uint64_t(std::numeric_limits<int64_t>::max())};
    QByteArray recording;
    uint32_t number = 1;
    for (uint64_t t : times) {
        packageInfo h = beamHeader(number++, 2, 1);
        h.utcTime = t;
        recording += frameRecords(h, QByteArray(2, char(100)), 4);
    }
    writeFile(dir.filePath("late.DB"), recording);
    FileWriteEchoView exporter;
    const FileWriteEchoView::Result r = convert(exporter, dir.filePath("late.DB"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.pings, 3u);
}

TEST(EvdExport, BeamAnglesOfTheResampledFan)
{
    const auto full = FileWriteEchoView::beamAngles(360);
    EXPECT_DOUBLE_EQ(full.front(), -179.765625);
    for (std::size_t b = 1; b < full.size(); ++b)
        ASSERT_DOUBLE_EQ(full[b] - full[b - 1], 0.46875) << b;
    EXPECT_DOUBLE_EQ(full.back(), 179.765625);

    const auto fan = FileWriteEchoView::beamAngles(120);
    const double d = 120.0 / 767;
    EXPECT_DOUBLE_EQ(fan.front(), -60 + d / 2);
    EXPECT_NEAR(fan.back(), 60 + d / 2, 1e-9);
}

// Device images (raw, PNG, JPEG) are resampled into 768 beams; a picture
// of one grey level stays that level everywhere (100 -> 40 dB).
TEST(EvdExport, ImagesBecome768Beams)
{
    QTemporaryDir dir;
    const QImage grey = greyImage(40, 30, 100);
    packageInfo raw = beamHeader(1, 40, 30);
    raw.packType = VoDovuzidEVE::PacketType::SectorRaw;
    struct Case {
        const char* name;
        QByteArray frame;
    };
    const Case cases[] = {
        {"raw", frameRecords(raw, QByteArray(40 * 30, char(100)), 40)},
        {"png", imageFrame(1, 3, grey)},
        {"jpeg", imageFrame(1, 4, grey)},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString(c.name) + ".DB");
        writeFile(path, c.frame);
        FileWriteEchoView exporter;
        const FileWriteEchoView::Result r = convert(exporter, path);
        ASSERT_TRUE(r.ok) << c.name;
        const QByteArray evd = readAll(r.output);
        const QByteArray head = pingHeaderOf(evd, 0);
        EXPECT_TRUE(head.contains("BeamCount=\"768\"")) << c.name;
        EXPECT_TRUE(head.contains("SampleCount=\"30\"")) << c.name;
        const int begin = evd.indexOf(head) + head.size();
        ASSERT_EQ(evd.indexOf("</PingData>", begin) - begin, 768 * 30 * 4) << c.name;
        const float* values = reinterpret_cast<const float*>(evd.constData() + begin);
        int off = 0;
        for (int i = 0; i < 768 * 30; ++i)
            off += std::fabs(values[i] - 40.f) > 0.01f;
        EXPECT_EQ(off, 0) << c.name;
    }
}

// The samples lie on the fan's rays from the sonar at the top edge: on an
// image that grows linearly with the column, a ray's value is that of its
// column, exactly, however the bilinear blend falls.
TEST(EvdExport, ResamplingFollowsTheRays)
{
    QTemporaryDir dir;
    const int W = 5;
    const int H = 3;
    QByteArray pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels += char(10 * (x + 1));
    packageInfo h = beamHeader(1, uint16_t(W), uint32_t(H));
    h.packType = VoDovuzidEVE::PacketType::SectorRaw;
    h.horAngleReso = 60;
    writeFile(dir.filePath("rays.DB"), frameRecords(h, pixels, W));
    FileWriteEchoView exporter;
    const FileWriteEchoView::Result r = convert(exporter, dir.filePath("rays.DB"));
    ASSERT_TRUE(r.ok);
    const QByteArray evd = readAll(r.output);
    const QByteArray head = pingHeaderOf(evd, 0);
    const char* samples = evd.constData() + evd.indexOf(head) + head.size();
    // The samples follow a text of any length: read unaligned.
    auto value = [samples](int i) {
        float v;
        std::memcpy(&v, samples + std::size_t(i) * sizeof v, sizeof v);
        return v;
    };
    const auto angles = FileWriteEchoView::beamAngles(60);
    for (int s = 0; s < H; ++s) {
        for (int b = 0; b < 768; b += 97) {
            const double x = 2 + s * std::sin(angles[std::size_t(b)] * M_PI / 180);
            EXPECT_NEAR(value(s * 768 + b), 20 * std::log10(10 * (x + 1)), 1e-4) << s << " " << b;
        }
    }
}

TEST(EvdExport, UnhandledFramesAreSkippedAndTheirNeighboursWritten)
{
    QTemporaryDir dir;
    LogCapture log;
    packageInfo odd = beamHeader(2, 4, 3);
    odd.packType = 7;
    packageInfo wide = beamHeader(3, 4, 3);
    wide.dataWidth = 2;
    const QByteArray samples(12, char(10));
    const QByteArray notPng = frameRecords([] {
        packageInfo h = beamHeader(4, 200, 0);
        h.packType = VoDovuzidEVE::PacketType::SectorPng;
        h.dataHeight = 150;
        return h;
    }(), QByteArray(150, 'x'), 200);
    // Decodable, but 768 beams of its 95000 rows would not fit the ping buffer.
    const QByteArray tallPng = imageFrame(5, 3, greyImage(2, 95000, 50));
    writeFile(dir.filePath("mixed.DB"), frameRecords(beamHeader(1, 4, 3), samples, 4) + frameRecords(odd, samples, 4) +
                                            frameRecords(wide, QByteArray(48, char(10)), 16) + notPng + tallPng +
                                            frameRecords(beamHeader(6, 4, 3), samples, 4));
    FileWriteEchoView exporter;
    const FileWriteEchoView::Result r = convert(exporter, dir.filePath("mixed.DB"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pings, 2u);
    OrvRepeatedLog::flushAll();
    const QByteArray evd = readAll(r.output);
    EXPECT_EQ(evd.count("<Packet Type=\"MultibeamPing\">"), 2);
    EXPECT_EQ(log.count("未对该类型的数据进行处理 7 FileWriteEchoView::fWriteFrame"), 1);
    EXPECT_EQ(log.count("未对该类型的数据位宽进行处理"), 1);
    EXPECT_EQ(log.count("组成png 失败，DB 转evd 丢失一帧"), 2);
}

TEST(EvdExport, OutputNamesNeverTheRecording)
{
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"/data/survey.DB", "/data/survey.evd"},
        {"/data/survey.db", "/data/survey.evd"},
        {"/data/survey.Db", "/data/survey.evd"},
        {"/data/run", "/data/run.evd"},
        {"/data/run.dat", "/data/run.dat.evd"},
        {"/data/x.DB.bak", "/data/x.DB.bak.evd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportFile::outputName(c.in, ".evd"), c.out) << c.in.toStdString();

    EXPECT_EQ(localPathFromFileUrl("file:///tmp/a b/测试.DB"), "/tmp/a b/测试.DB");
    EXPECT_EQ(localPathFromFileUrl("file:///tmp/a%20b.DB"), "/tmp/a b.DB");
    EXPECT_EQ(localPathFromFileUrl("/plain/path.DB"), "/plain/path.DB");
}

// Stopped part-way, the export leaves neither a new file nor a temporary
// one, and an older export of the same name is untouched.
TEST(EvdExport, StoppedExportLeavesNoFile)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("long.DB"), beamRecording(20));
    writeFile(dir.filePath("long.evd"), "older");
    FileWriteEchoView exporter;
    std::atomic<bool> keepGoing{true};
    int pings = 0;
    const FileWriteEchoView::Result r = exporter.convertFile(
        dir.filePath("long.DB"), [&](uint64_t) { keepGoing = ++pings < 3; }, keepGoing);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(readAll(dir.filePath("long.evd")), "older");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"long.DB", "long.evd"}));
}

TEST(EvdExport, MissingRecordingFails)
{
    QTemporaryDir dir;
    LogCapture log;
    FileWriteEchoView exporter;
    const FileWriteEchoView::Result r = convert(exporter, dir.filePath("gone.DB"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(log.contains("DB 转evd 文件失败，打开DB 文件失败：" + dir.filePath("gone.DB")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The interface's request: progress over two files of equal size rises to
// 0.5 during the first and to 1 at the end of the second; a second request
// while one runs is refused, a new one after it is accepted.
TEST(EvdExport, RequestReportsProgressAndRefusesASecond)
{
    QTemporaryDir dir;
    LogCapture log;
    writeFile(dir.filePath("a.DB"), beamRecording(20));
    writeFile(dir.filePath("b.DB"), beamRecording(20, 0.1f, 100));
    FileWriteEchoView exporter;
    QObject receiver;
    QList<double> progress;
    QObject::connect(&exporter, &FileWriteEchoView::sigEvdTransformProcess, &receiver,
                     [&](double v) { progress << v; });

    const QUrl a = QUrl::fromLocalFile(dir.filePath("a.DB"));
    exporter.fDBToEvd({a.toString(), dir.filePath("b.DB")});
    exporter.fDBToEvd({a.toString()});
    EXPECT_EQ(log.count("DB 转evd 正在进行，请等待上次完成再操作"), 1);
    ASSERT_TRUE(waitUntil([&] { return !exporter.isConverting(); }, 60000));

    EXPECT_TRUE(QFile::exists(dir.filePath("a.evd")));
    EXPECT_TRUE(QFile::exists(dir.filePath("b.evd")));
    EXPECT_EQ(log.count("DB 转evd 开始"), 2);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(progress.contains(0.5));
    EXPECT_GT(std::count_if(progress.begin(), progress.end(), [](double v) { return v < 0.5; }), 5);
    EXPECT_GT(std::count_if(progress.begin(), progress.end(), [](double v) { return v > 0.5 && v < 1; }), 5);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // A file that cannot be opened stops the request before anything is
    // converted; the next request is accepted.
    QFile::remove(dir.filePath("a.evd"));
    exporter.fDBToEvd({dir.filePath("missing.DB"), dir.filePath("a.DB")});
    ASSERT_TRUE(waitUntil([&] { return !exporter.isConverting(); }, 60000));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.evd")));
    exporter.fDBToEvd({dir.filePath("a.DB")});
    ASSERT_TRUE(waitUntil([&] { return !exporter.isConverting(); }, 60000));
    EXPECT_TRUE(QFile::exists(dir.filePath("a.evd")));

    LogCapture::lines().clear();
    exporter.fDBToEvd({});
    EXPECT_TRUE(log.contains("DB 转evd 失败，需要转换的文件列表为空"));
}

// Every request ends with a final report after the per-file ones: failed when
// no recording gave its EVD file (a write that fails part-way, here the file
// may not grow past 16 KiB; a recording that cannot be opened), done when one
// did. A failed file says why and leaves nothing behind.
TEST(EvdExport, EveryRequestEndsWithAFinalReport)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.DB"), beamRecording(20));
    writeFile(dir.filePath("b.DB"), beamRecording(2));
    FileWriteEchoView exporter;
    QObject receiver;
    QList<double> progress;
    QList<QStringList> done;
    QObject::connect(&exporter, &FileWriteEchoView::sigEvdTransformProcess, &receiver,
                     [&](double v) { progress << v; });
    QObject::connect(&exporter, &FileWriteEchoView::sigEvdFileDone, &receiver,
                     [&](const QString& in, const QString& out, const QString& error) {
                         done << QStringList{in, out, error};
                     });
    auto run = [&](const QStringList& files) {
        progress.clear();
        done.clear();
        exporter.fDBToEvd(files);
        ASSERT_TRUE(waitUntil([&] { return !exporter.isConverting(); }, 60000));
    };

    {
        FileSizeLimit limit(16 * 1024);
        run({dir.filePath("a.DB")});
    }
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0][0], dir.filePath("a.DB"));
    EXPECT_TRUE(done[0][1].isEmpty());
    EXPECT_TRUE(done[0][2].startsWith("cannot write a.evd: ")) << done[0][2].toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.back(), ExportFile::kReportFailed);
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end() - 1,
                            [](double v) { return v >= 0 && v <= ExportFile::kProgressBeforeEnd; }));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.DB", "b.DB"}));

    // Stopped at the size pass: that file is named, and nothing is converted.
    run({dir.filePath("b.DB"), dir.filePath("missing.DB")});
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0][0], dir.filePath("missing.DB"));
    EXPECT_FALSE(done[0][2].isEmpty());
    EXPECT_EQ(progress, QList<double>{ExportFile::kReportFailed});
    EXPECT_FALSE(QFile::exists(dir.filePath("b.evd")));

    // One of two converted: done, after the failed one was named.
    writeFile(dir.filePath("c.DB"), beamRecording(2));
    QDir(dir.path()).mkpath("b.evd.part"); // the temporary name is taken: b.DB cannot be converted
    run({dir.filePath("b.DB"), dir.filePath("c.DB")});
    ASSERT_EQ(done.size(), 2);
    EXPECT_TRUE(done[0][2].startsWith("cannot create b.evd: ")) << done[0][2].toStdString();
    EXPECT_EQ(done[1], (QStringList{dir.filePath("c.DB"), dir.filePath("c.evd"), QString()}));
    EXPECT_DOUBLE_EQ(progress.back(), ExportFile::kReportDone);
    EXPECT_TRUE(QFile::exists(dir.filePath("c.evd")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.evd")));
}

// A header angle below 3 is degrees per beam (numPerRow x horAngleReso is the
// opening): the BeamSpread written is the opening the beams were laid out
// over, so that the file agrees with itself. A device image of 0.5 degrees x
// 240 columns gives the very ping of one of 120 degrees; beam data writes the
// opening of all its beams.
TEST(EvdExport, PerBeamAngleGivesTheWholeOpeningToSpreadAndResampling)
{
    QTemporaryDir dir;
    const int W = 240;
    const int H = 12;
    QByteArray pixels;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels += char(10 + (x * 7 + y * 3) % 200);
    auto ping = [&](int packType, float reso, uint16_t width, const QByteArray& samples) {
        packageInfo h = beamHeader(1, width, uint32_t(H));
        h.packType = uint8_t(packType);
        h.horAngleReso = reso;
        const QString path = dir.filePath(QStringLiteral("t%1_%2.DB").arg(packType).arg(double(reso)));
        writeFile(path, frameRecords(h, samples, width));
        FileWriteEchoView exporter;
        const FileWriteEchoView::Result r = convert(exporter, path);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        const QByteArray evd = readAll(r.output);
        return evd.mid(evd.indexOf("<BeamAngles"));
    };
    const QByteArray perBeam = ping(2, 0.5f, W, pixels);
    EXPECT_TRUE(perBeam.startsWith("<BeamAngles BeamCount=\"768\" BeamSpread=\"120.000000\"")) << perBeam.left(80).constData();
    EXPECT_EQ(perBeam, ping(2, 120.f, W, pixels));

    const QByteArray beams = ping(0, 0.25f, 64, pixels.left(64 * H));
    EXPECT_TRUE(beams.startsWith("<BeamAngles BeamCount=\"64\" BeamSpread=\"16.000000\"")) << beams.left(80).constData();
}
