// The station after a conversion of recordings that fails: a recording that
// cannot be opened, an output folder on read-only media, a full disk. For
// EVD and MP4 alike the row in the display settings is usable again, a tip
// names the recording and the reason, and no output (whole or partial) is
// left beside the recording. And the station starts without its video
// writer, which the settings' first opening loads.
//
// The folders are small tmpfs mounts in a mount namespace of the test's own
// (made before any thread starts), so the disk is really full and the media
// really read-only; the whole test runs as root in a private network
// namespace (tests/CMakeLists.txt), and is skipped elsewhere.
#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "ExportSupport.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "Station.h"
#include "StationHarness.h"
#include "TestMain.h"
#include "Wait.h"

using namespace exporttest;

namespace {

// Only a process with one thread may take a mount namespace of its own:
// taken before the application object exists.
bool g_privateMounts = false;
const bool g_mountsTaken = TestMain::beforeApplication([](int, char**) {
    g_privateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return 0;
});

enum class Fault { MissingRecording, ReadOnlyFolder, FullDisk };

// Of the video writer's module, OpenCV's video I/O and what that brings
// (FFmpeg, GDAL), those mapped into this process.
QStringList videoLibrariesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    const QByteArray text = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    QStringList found;
    for (const char* name : {"/orv-videowriter.so", "/libopencv_videoio.so", "/libavcodec.so", "/libgdal.so"}) {
        if (text.contains(name))
            found << QString::fromLatin1(name);
    }
    return found;
}

const char* faultName(Fault f)
{
    switch (f) {
    case Fault::MissingRecording: return "missing recording";
    case Fault::ReadOnlyFolder: return "read-only folder";
    case Fault::FullDisk: return "full disk";
    }
    return "";
}

// Ten small beam frames: a bit over a megabyte of recording.
QByteArray smallRecording()
{
    QByteArray bytes;
    for (uint32_t f = 1; f <= 10; ++f)
        bytes += beamFrame(f, 64, 20);
    return bytes;
}

class ConversionFailures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_station = std::make_unique<StationHarness>();
        QString error;
        ASSERT_TRUE(s_station->start(&error)) << error.toStdString();
        s_center = s_station->center();
        s_videoLibrariesAtStart = videoLibrariesMapped();
        // The display settings open, where the operator starts conversions.
        QObject* root = s_station->root();
        QMetaObject::invokeMethod(root, "setSettingsOpen", Q_ARG(QVariant, true));
        root->findChild<QObject*>("settingsTabBar")->setProperty("currentIndex", 2);
        ASSERT_TRUE(waitUntil([root] {
            auto* evd = root->findChild<QObject*>("evdRow");
            auto* button = evd ? evd->property("button").value<QQuickItem*>() : nullptr;
            return button && button->isVisible();
        }));
    }

    static void TearDownTestSuite() { s_station.reset(); }

    // A path in the station's working folder.
    static QString inFolder(const QString& name) { return QDir(s_station->folder()).filePath(name); }

    void SetUp() override
    {
        if (!g_privateMounts)
            GTEST_SKIP() << "needs a mount namespace of its own (root)";
        ASSERT_TRUE(s_center);
    }

    void TearDown() override
    {
        for (const QString& folder : m_mounts)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }

    // A folder holding the recording survey.DB, as the fault wants it.
    QString prepare(Fault fault, const QString& name)
    {
        const QString folder = inFolder(name);
        QDir().mkpath(folder);
        const QByteArray bytes = smallRecording();
        const QString path = folder + "/survey.DB";
        if (fault == Fault::MissingRecording)
            return path;
        // Room for the recording and one page more: the output does not fit.
        const qint64 size = (bytes.size() + 4095) / 4096 * 4096 + 4096;
        const QByteArray options = "size=" + QByteArray::number(size);
        EXPECT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()), 0);
        m_mounts << folder;
        writeFile(path, bytes);
        EXPECT_EQ(QFileInfo(path).size(), bytes.size());
        if (fault == Fault::ReadOnlyFolder) {
            EXPECT_EQ(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                              nullptr),
                      0);
        }
        return path;
    }

    // What the operator sees, for a look: the row and the tip list.
    static void saveScreenshot(const QString& name)
    {
        QQuickWindow* window = s_station->window();
        ASSERT_TRUE(window);
        QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
        EXPECT_TRUE(window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/") + name));
    }

    QObject* row(const char* name) const { return s_station->root()->findChild<QObject*>(name); }

    static QQuickItem* part(QObject* o, const char* name) { return o->property(name).value<QQuickItem*>(); }

    QString lastTip() const
    {
        QObject* footer = s_station->root()->findChild<QObject*>("mainFooter");
        const int n = footer->property("tipCount").toInt();
        QVariant tip;
        QMetaObject::invokeMethod(footer, "tipAt", Q_RETURN_ARG(QVariant, tip), Q_ARG(QVariant, n - 1));
        return tip.toString();
    }

    // Chooses the recording in the row as its dialog does and waits for the end.
    void convert(const char* rowName, const QString& recording)
    {
        QObject* r = row(rowName);
        ASSERT_TRUE(r);
        QMetaObject::invokeMethod(r, "accept", Q_ARG(QVariant, QVariantList{QUrl::fromLocalFile(recording)}));
        EXPECT_TRUE(r->property("running").toBool());
        ASSERT_TRUE(waitUntil([&] { return !r->property("running").toBool(); }, 120000)) << rowName;
        // The interface is usable again (the video conversion pauses it).
        ASSERT_TRUE(waitUntil([&] { return !s_center->pauseWindow(); }, 10000));
    }

    static std::unique_ptr<StationHarness> s_station;
    static InformationCenter* s_center;
    static QStringList s_videoLibrariesAtStart;
    QStringList m_mounts;
};

std::unique_ptr<StationHarness> ConversionFailures::s_station;
InformationCenter* ConversionFailures::s_center = nullptr;
QStringList ConversionFailures::s_videoLibrariesAtStart;

// An idle station holds none of the video writer's libraries (some 170 with
// what OpenCV's video I/O brings); the settings' codec row has them loaded
// when it asks whether H.264 encodes, as the settings first open.
TEST_F(ConversionFailures, TheVideoWriterIsLoadedWhenTheSettingsFirstOpen)
{
    EXPECT_EQ(s_videoLibrariesAtStart, QStringList());
    EXPECT_TRUE(waitUntil([] { return videoLibrariesMapped().size() == 4; }))
        << videoLibrariesMapped().join(' ').toStdString();
}

TEST_F(ConversionFailures, EveryFailureUnlocksTheRowWithATipAndLeavesNoOutput)
{
    const struct {
        const char* row;
        const char* tip;
    } kinds[] = {{"evdRow", "DB 转 evd 失败："}, {"mp4Row", "DB 转 mp4 失败："}};
    const Fault faults[] = {Fault::MissingRecording, Fault::ReadOnlyFolder, Fault::FullDisk};
    int n = 0;
    for (const auto& kind : kinds) {
        for (Fault fault : faults) {
            SCOPED_TRACE(std::string(kind.row) + ", " + faultName(fault));
            const QString recording = prepare(fault, QStringLiteral("case%1").arg(++n));
            QSignalSpy tips(s_center, &InformationCenter::sigTipsCMD);
            convert(kind.row, recording);

            QObject* r = row(kind.row);
            EXPECT_TRUE(part(r, "button")->isEnabled());
            EXPECT_FALSE(part(r, "pie")->isVisible());
            const QString tip = lastTip();
            EXPECT_TRUE(tip.startsWith(QString::fromUtf8(kind.tip) + recording)) << tip.toStdString();
            // No end-of-conversion tip after a failure.
            for (const QList<QVariant>& t : tips)
                EXPECT_FALSE(t.at(0).toString().contains("结束")) << t.at(0).toString().toStdString();
            const QStringList left = QDir(QFileInfo(recording).path()).entryList(QDir::Files);
            EXPECT_EQ(left, fault == Fault::MissingRecording ? QStringList() : QStringList{"survey.DB"});
        }
        saveScreenshot(QStringLiteral("conversion_failed_%1.png").arg(QLatin1String(kind.row)));
    }

    // In English the tip is English too.
    s_station->station()->languages()->setLanguage(QStringLiteral("en_US"));
    const QString gone = inFolder("gone.DB");
    convert("evdRow", gone);
    EXPECT_TRUE(lastTip().startsWith("DB to evd conversion failed: " + gone + " (")) << lastTip().toStdString();
    s_station->station()->languages()->setLanguage(QStringLiteral("zh_CN"));

    // A conversion that works after the failures ends as before.
    QDir().mkpath(inFolder("fine"));
    const QString fine = inFolder("fine/survey.DB");
    writeFile(fine, smallRecording());
    convert("evdRow", fine);
    EXPECT_EQ(lastTip(), "DB 转 evd 结束");
    EXPECT_TRUE(QFile::exists(inFolder("fine/survey.evd")));
    EXPECT_TRUE(part(row("evdRow"), "button")->isEnabled());
}

} // namespace
