// orv-convert as a user runs it: each command on a small recording made
// here, failures, usage errors, and Ctrl-C.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "ConvertRun.h"
#include "ExportSupport.h"

using namespace exporttest;

namespace {

// Five complete frames, a sixth that lost its last packet, and a partial
// packet at the end.
QString smallRecording(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("survey.DB");
    writeFile(path, beamRecording(5) + beamFrame(6).left(99 * kRecord) + QByteArray(100, '\x05'));
    return path;
}

} // namespace

TEST(OrvConvert, Info)
{
    QTemporaryDir dir;
    const QString path = smallRecording(dir);
    const Outcome r = convert({"info", path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    for (const char* expected : {"size             3.5 MB (3474300 bytes)",
                                 "packets          599, and a partial packet of 100 bytes at the end",
                                 "frames           5 complete of 6", "packet types     0 beam data (6 frames)",
                                 "data widths      0 (1 byte/sample) (6 frames)", "device           TestHead",
                                 "(number 1)", "(number 6)", "duration         0.500 s", "work cycle       0.1 s",
                                 "beams x rows     64 x 100"})
        EXPECT_TRUE(r.out.contains(expected)) << expected << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(OrvConvert, EvdAndMp4BesideTheRecording)
{
    QTemporaryDir dir;
    const QString path = smallRecording(dir);
    const Outcome evd = convert({"evd", path, "--quiet"});
    ASSERT_EQ(evd.status, 0) << evd.err.toStdString();
    EXPECT_TRUE(evd.err.isEmpty()) << "quiet";
    EXPECT_EQ(readAll(dir.filePath("survey.evd")).count("<Packet Type=\"MultibeamPing\">"), 5);

    const Outcome mp4 = convert({"mp4", path});
    ASSERT_EQ(mp4.status, 0) << mp4.err.toStdString();
    // Not a terminal: one line for the file, naming what it made.
    EXPECT_EQ(mp4.err.count('\n'), 1) << mp4.err.toStdString();
    EXPECT_TRUE(mp4.err.contains("survey.DB 100%")) << mp4.err.toStdString();
    EXPECT_TRUE(mp4.err.contains("-> " + dir.filePath("survey.mp4"))) << mp4.err.toStdString();
    if (!QStandardPaths::findExecutable("ffprobe").isEmpty()) {
        EXPECT_EQ(probeVideo(dir.filePath("survey.mp4")).value("nb_read_frames"), "5");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"survey.DB", "survey.evd", "survey.mp4"}));
}

TEST(OrvConvert, ImagesNamedByFrameNumber)
{
    QTemporaryDir dir;
    const QString path = smallRecording(dir);
    const Outcome jpg = convert({"images", path, "--format", "jpg", "--out", dir.filePath("pictures")});
    ASSERT_EQ(jpg.status, 0) << jpg.err.toStdString();
    EXPECT_EQ(QDir(dir.filePath("pictures")).entryList(QDir::Files, QDir::Name),
              (QStringList{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
    EXPECT_FALSE(QImage(dir.filePath("pictures/3.jpg")).isNull());

    // The station's folder by default, in the working directory.
    const Outcome png = convert({"images", path}, dir.path());
    ASSERT_EQ(png.status, 0) << png.err.toStdString();
    EXPECT_EQ(QDir(dir.filePath("outImage")).entryList(QDir::Files).size(), 5);
    EXPECT_TRUE(readAll(dir.filePath("outImage/1.png")).startsWith("\x89PNG"));
}

// Every failure is one line naming the file and the reason; the other
// files are still converted; the status says a file failed.
TEST(OrvConvert, FailuresAndUsageErrors)
{
    QTemporaryDir dir;
    const QString path = smallRecording(dir);
    const QString missing = dir.filePath("missing.DB");
    const Outcome r = convert({"evd", missing, path, dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("orv-convert: " + missing + ": no such file\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("orv-convert: " + dir.path() + ": not a file\n")) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("survey.evd")));

    const Outcome info = convert({"info", missing});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(info.err.contains(missing)) << info.err.toStdString();

    writeFile(dir.filePath("blocked"), "a file where the folder should be");
    const Outcome images = convert({"images", path, "--out", dir.filePath("blocked/pictures")});
    EXPECT_EQ(images.status, 1);
    EXPECT_TRUE(images.err.contains("blocked/pictures")) << images.err.toStdString();

    struct Usage {
        QStringList args;
        const char* message;
    };
    const Usage usage[] = {
        {{"evd", "--bogus", path}, "unknown option --bogus"},
        {{"convert", path}, "unknown command 'convert'"},
        {{"evd"}, "no recording given"},
        {{}, "no command given"},
        {{"images", path, "--format", "gif"}, "unknown picture format 'gif'"},
        {{"images", path, "--out"}, "--out needs a value"},
        {{"mp4", path, "--format", "png"}, "--format and --out belong to the images command"},
    };
    for (const Usage& u : usage) {
        const Outcome bad = convert(u.args);
        EXPECT_EQ(bad.status, 2) << u.message;
        EXPECT_TRUE(bad.err.contains(u.message)) << bad.err.toStdString();
    }
    const Outcome help = convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: orv-convert COMMAND FILE.DB..."));
}

// Ctrl-C stops at once and removes the video being written.
TEST(OrvConvert, InterruptRemovesTheOutputBeingWritten)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (uint32_t f = 1; f <= 400; ++f)
        bytes += beamFrame(f, 64, 20);
    writeFile(dir.filePath("long.DB"), bytes);

    QProcess p;
    p.start(QStringLiteral(ORV_CONVERT_PATH), {"mp4", dir.filePath("long.DB")});
    ASSERT_TRUE(p.waitForStarted());
    const QString temp = dir.filePath("long.mp4.part.mp4");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(temp) || p.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(p.state(), QProcess::Running) << "the conversion ended before it could be interrupted";
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains("interrupted"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.DB"});
}

// A disk that fills up while the output is written (here the tool may not
// write past 16 KiB): the export fails with status 1 and one line naming the
// recording and the reason, and leaves nothing beside the recording.
TEST(OrvConvert, FullDiskFailsWithOneLineAndNoOutput)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("survey.DB");
    writeFile(path, beamRecording(20));
    const struct {
        const char* command;
        const char* reason;
    } cases[] = {
        {"mp4", "survey.mp4 is incomplete or unreadable (disk full or write error)"},
        {"evd", "cannot write survey.evd: File too large"},
    };
    for (const auto& c : cases) {
        // Ignored, the signal of the limit leaves the write to fail.
        const Outcome r = convert({"-c", QStringLiteral("trap '' XFSZ; ulimit -f 32; exec \"$0\" %1 \"$1\"")
                                             .arg(QLatin1String(c.command)),
                                   QStringLiteral(ORV_CONVERT_PATH), path},
                                  QString(), QStringLiteral("/bin/sh"));
        EXPECT_EQ(r.status, 1) << c.command;
        EXPECT_EQ(r.err, QStringLiteral("orv-convert: %1: %2\n").arg(path, QLatin1String(c.reason)))
            << r.err.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"survey.DB"}) << c.command;
    }
}
