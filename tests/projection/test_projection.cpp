// The second screen with the real station. Two screens: Xvfb started here
// with two X screens (no Xinerama), so that Qt lists two QScreens; the
// simulated head streams PNG frames on loopback. One screen ("--one-screen"):
// the offscreen platform, which has exactly one.

#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InformationCenter.h"
#include "MainWindow.h"
#include "ProjectionScreen.h"
#include "LogCapture.h"
#include "ShowImage.h"
#include "Station.h"
#include "StationConstants.h"
#include "StationHarness.h"
#include "TestMain.h"
#include "Wait.h"

extern char** environ;

namespace {

bool g_oneScreen = false;

// Mean colour of a picture, to tell the sonar picture from the empty one.
QColor meanColour(const QImage& image)
{
    const QImage small = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const QColor c = small.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    }
    const double n = small.width() * small.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class ProjectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_harness.start(&error)) << error.toStdString();
        m_station = m_harness.station();
        m_window = m_harness.window();
        m_center = m_harness.center();
        m_main = m_station->root()->findChild<ShowImage*>("c_cppShowImage");
        ASSERT_TRUE(m_main);
    }

    ProjectionScreen* projection() const { return m_station->mainWindow()->projection(); }

    StationHarness m_harness;
    Station* m_station = nullptr;
    QQuickWindow* m_window = nullptr;
    InformationCenter* m_center = nullptr;
    ShowImage* m_main = nullptr;
};

TEST_F(ProjectionTest, OpensOnTheSecondScreenWithTheSamePicture)
{
    if (g_oneScreen)
        GTEST_SKIP() << "needs two screens";
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "Xvfb was started with two screens";

    // A live stream on loopback to the port the station's receiver reported.
    std::unique_ptr<QProcess> sim = m_harness.streamingHead({"--data-source", "3", "--seconds", "120"});
    ASSERT_TRUE(sim);
    ASSERT_TRUE(waitUntil([&] { return m_center->frameSerialNum() > 2; })) << "no frames from the simulator";

    LogCapture log;
    emit m_center->sigStartScreenProjection();
    ProjectionScreen* shown = projection();
    ASSERT_TRUE(shown);
    EXPECT_EQ(log.count("打开投屏"), 1);
    QQuickView* view = shown->view();
    EXPECT_EQ(view->screen(), screens.at(1));
    EXPECT_EQ(view->geometry(), screens.at(1)->availableGeometry());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, kWaitMs));
    EXPECT_TRUE(m_center->isScreenProjection());
    ShowImage* second = shown->item();
    EXPECT_DOUBLE_EQ(m_center->screenProjectionWidth(), second->width());
    EXPECT_DOUBLE_EQ(m_center->screenProjectionHeight(), second->height());
    EXPECT_DOUBLE_EQ(second->width(), screens.at(1)->availableGeometry().width());

    // The second item gets pictures of its own size from the same frames.
    const QSize wanted = (second->size() * second->pixelRatio()).toSize();
    ASSERT_TRUE(waitUntil([&] { return second->picture().size() == wanted; }))
        << second->picture().width() << "x" << second->picture().height();
    // A few frames more, so that both items show pictures of the stream.
    const auto serial = m_center->frameSerialNum();
    ASSERT_TRUE(waitUntil([&] { return m_center->frameSerialNum() >= serial + 3; }));
    const QImage mainShot = m_window->grabWindow();
    const QImage secondShot = view->grabWindow();
    mainShot.save(QStringLiteral(ORV_TEST_ARTIFACTS "/projection_main.png"));
    secondShot.save(QStringLiteral(ORV_TEST_ARTIFACTS "/projection_second.png"));
    const QColor background = QColor::fromRgb(StationConstants::kBackground);
    const QColor mainMean = meanColour(m_main->picture());
    const QColor secondMean = meanColour(second->picture());
    EXPECT_GT(colourDistance(secondMean, background), 20) << secondMean.name().toStdString();
    EXPECT_LT(colourDistance(secondMean, mainMean), 30)
        << secondMean.name().toStdString() << " vs " << mainMean.name().toStdString();

    // Starting again replaces the projection.
    emit m_center->sigStartScreenProjection();
    EXPECT_EQ(log.count("关闭投屏1"), 1);
    ASSERT_TRUE(projection());
    EXPECT_TRUE(m_center->isScreenProjection());

    // Stopping closes it.
    emit m_center->sigStopScreenProjection();
    EXPECT_EQ(log.count("关闭投屏2"), 1);
    EXPECT_FALSE(projection());
    EXPECT_FALSE(m_center->isScreenProjection());
    sim->terminate();
    sim->waitForFinished(kWaitMs);
}

TEST_F(ProjectionTest, LosingTheSecondScreenStopsTheProjection)
{
    if (g_oneScreen)
        GTEST_SKIP() << "needs two screens";
    emit m_center->sigStartScreenProjection();
    ASSERT_TRUE(projection());
    ASSERT_TRUE(m_center->isScreenProjection());

    // Xvfb cannot unplug a screen: the handler of its disappearance runs here.
    LogCapture log;
    projection()->screenDisconnected();
    EXPECT_EQ(log.count("投影的屏幕断开连接"), 1);
    EXPECT_FALSE(projection());
    EXPECT_FALSE(m_center->isScreenProjection());
}

TEST_F(ProjectionTest, ClosingTheMainWindowEndsTheProjection)
{
    if (g_oneScreen)
        GTEST_SKIP() << "needs two screens";
    emit m_center->sigStartScreenProjection();
    ASSERT_TRUE(projection());
    m_window->close();
    EXPECT_FALSE(projection());
    EXPECT_FALSE(m_center->isScreenProjection());
}

TEST_F(ProjectionTest, WithOneScreenTheOperatorIsToldAndTheSwitchGoesOff)
{
    if (!g_oneScreen)
        GTEST_SKIP() << "runs with --one-screen";
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    QSignalSpy noScreen(m_center, &InformationCenter::sigNoScreen);
    emit m_center->sigStartScreenProjection();
    EXPECT_EQ(noScreen.count(), 1);
    ASSERT_TRUE(projection());
    EXPECT_FALSE(projection()->view()->isVisible());
    EXPECT_FALSE(m_center->isScreenProjection());
    QObject* warning = m_station->root()->findChild<QObject*>("warningDialog");
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->property("visible").toBool());
    EXPECT_EQ(warning->property("titleText").toString(), "提示");
    EXPECT_EQ(warning->property("messageText").toString(), "投屏失败，请检查是否有外接显示屏");
    emit m_center->sigStopScreenProjection();
    EXPECT_FALSE(projection());
}

// The operator closes the second window with its title bar: the projection
// ends as with the switch, and the switch goes off.
TEST_F(ProjectionTest, ClosingTheSecondWindowStopsTheProjectionAndTheSwitch)
{
    if (g_oneScreen)
        GTEST_SKIP() << "needs two screens";
    QObject* row = m_station->root()->findChild<QObject*>("projectionRow");
    ASSERT_TRUE(row);
    auto* control = row->property("control").value<QObject*>();
    ASSERT_TRUE(control);
    emit m_center->sigStartScreenProjection();
    ASSERT_TRUE(projection());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(projection()->view()));
    EXPECT_TRUE(control->property("checked").toBool());

    LogCapture log;
    // As the window manager's close button does: a close event to the window.
    projection()->view()->close();
    ASSERT_TRUE(waitUntil([&] { return !projection(); }, 3000));
    EXPECT_FALSE(m_center->isScreenProjection());
    EXPECT_FALSE(control->property("checked").toBool());
    EXPECT_EQ(log.count("投屏窗口被关闭"), 1);
    EXPECT_EQ(log.count("关闭投屏2"), 1);

    // It can be switched on again.
    emit m_center->sigStartScreenProjection();
    ASSERT_TRUE(projection());
    EXPECT_TRUE(m_center->isScreenProjection());
    EXPECT_TRUE(control->property("checked").toBool());
}

// Xvfb with two X screens on a display it picks itself; stopped at exit.
class TwoScreenDisplay
{
public:
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-screen", "1",
                              "800x600x24", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // Open until Xvfb ends: it writes the number again and must not fail then.
        m_numberPipe = fds[0];
        if (rc != 0)
            return false;
        char number[16] = {};
        const ssize_t n = ::read(m_numberPipe, number, sizeof(number) - 1);
        if (n <= 0)
            return false;
        m_display = ":" + std::string(number, std::strcspn(number, "\n"));
        return true;
    }

    ~TwoScreenDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_numberPipe >= 0)
            ::close(m_numberPipe);
    }

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    int m_numberPipe = -1;
    std::string m_display;
};

// Two screens unless "--one-screen": the display is started before the
// shared main makes the application object.
const bool g_displayChosen = TestMain::beforeApplication([](int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        g_oneScreen |= std::strcmp(argv[i], "--one-screen") == 0;
    if (g_oneScreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return 0;
    }
    static TwoScreenDisplay xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("DISPLAY", xvfb.display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return 0;
});

} // namespace
