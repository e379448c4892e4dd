// The real station, started as the executable starts it, receives 15 s of
// malformed datagrams at 10,000 a second from the simulated head and then
// its normal stream: it must stay alive, keep its log short, and show the
// normal stream within a second of the flood's end. Run by scripts/netns-run
// (tests/CMakeLists.txt); the flooding head runs on the station namespace's
// own loopback.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

#include "InformationCenter.h"
#include "OrvLog.h"
#include "Station.h"

namespace {

constexpr double kFloodSeconds = 15;

// Log lines per message, without the numbers that vary.
struct LogCount {
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static std::map<QString, int>& byMessage()
    {
        static std::map<QString, int> m;
        return m;
    }
    static inline std::atomic<bool> counting{false};
    static int& total()
    {
        static int n = 0;
        return n;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        if (!counting)
            return;
        static const QRegularExpression digits(QStringLiteral("[-0-9.e]+"));
        std::lock_guard<std::mutex> l(lock());
        ++total();
        ++byMessage()[QString(msg).replace(digits, QStringLiteral("#")).left(60)];
    }
};

TEST(StationFlood, ShowsTheValidStreamWithinASecondAfterAMalformedFlood)
{
    if (qEnvironmentVariable("NETNS_STATION").isEmpty())
        GTEST_SKIP() << "runs under scripts/netns-run";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir::setCurrent(dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("native"));

    Station station(*qApp);
    QString error;
    ASSERT_TRUE(station.load(&error)) << error.toStdString();
    auto* window = qobject_cast<QQuickWindow*>(station.root());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* center = station.root()->findChild<InformationCenter*>("c_cppInformationCenter");
    ASSERT_TRUE(center);
    QElapsedTimer wait;
    wait.start();
    while (center->hostUdpPort().isEmpty() && wait.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_FALSE(center->hostUdpPort().isEmpty());

    // Frames of the normal stream carry the head's name; the flood's never do.
    QElapsedTimer clock;
    clock.start();
    qint64 floodEnd = -1;
    std::vector<qint64> validShown;
    QObject::connect(center, &InformationCenter::frameSerialNumChanged, [&] {
        if (center->deviceName() == QLatin1String("OrvValid"))
            validShown.push_back(clock.elapsed());
    });

    LogCount::counting = true;
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] {
        while (sim.canReadLine()) {
            if (sim.readLine().startsWith("flood ended"))
                floodEnd = clock.elapsed();
        }
    });
    sim.start(QStringLiteral(SONAR_SIM_PATH),
              {"--bind", "127.0.0.1", "--discovery-port", "0", "--command-port", "0", "--stream-to",
               "127.0.0.1:" + center->hostUdpPort(), "--name", "OrvValid", "--flood", QString::number(kFloodSeconds),
               "--flood-rate", "10000", "--seconds", QString::number(kFloodSeconds + 8), "--seed", "15"});
    ASSERT_TRUE(sim.waitForStarted(5000));

    while (floodEnd < 0 && clock.elapsed() < (kFloodSeconds + 10) * 1000)
        QTest::qWait(20);
    ASSERT_GE(floodEnd, 0) << "the flood did not end";
    const int linesDuringFlood = LogCount::total();
    while (clock.elapsed() < floodEnd + 3000)
        QTest::qWait(20);
    window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_after_flood.png"));
    sim.kill();
    sim.waitForFinished(3000);
    LogCount::counting = false;

    std::vector<qint64> after;
    for (qint64 t : validShown)
        if (t >= floodEnd)
            after.push_back(t);
    ASSERT_FALSE(after.empty()) << "the normal stream was never shown";
    std::cout << "first normal frame " << after.front() - floodEnd << " ms after the flood, " << after.size()
              << " normal frames in the 3 s after it" << std::endl;
    EXPECT_LE(after.front() - floodEnd, 1000) << "first normal frame " << after.front() - floodEnd << " ms after the flood";
    EXPECT_GE(after.size(), 10u) << "the normal stream keeps being shown (10 frames a second)";

    std::vector<std::pair<int, QString>> worst;
    for (const auto& [message, n] : LogCount::byMessage())
        worst.emplace_back(n, message);
    std::sort(worst.rbegin(), worst.rend());
    std::string top;
    for (std::size_t i = 0; i < std::min<std::size_t>(8, worst.size()); ++i)
        top += "\n  " + std::to_string(worst[i].first) + " x " + worst[i].second.toStdString();
    std::cout << "log lines during the flood: " << linesDuringFlood << top << std::endl;
    // A few summed lines a second per message, not one per datagram.
    EXPECT_LT(linesDuringFlood, 40 * kFloodSeconds) << top;
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen window whatever the environment says; the station is
    // otherwise started exactly as the executable starts it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Counts what reaches the output, after the station's own handlers.
    qInstallMessageHandler(&LogCount::handler);
    Station::prepareApplication();
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return RUN_ALL_TESTS();
}
