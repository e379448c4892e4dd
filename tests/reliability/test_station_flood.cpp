// The real station, started as the executable starts it, receives 15 s of
// malformed datagrams at 10,000 a second from the simulated head and then
// its normal stream: it must stay alive, keep its log short, and show the
// normal stream again after the flood (how soon is printed for the record,
// not asserted: a busy machine decides it). Run by scripts/netns-run
// (tests/CMakeLists.txt); the flooding head runs on the station namespace's
// own loopback.

#include <QElapsedTimer>
#include <QProcess>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "InformationCenter.h"
#include "LogCapture.h"
#include "StationHarness.h"
#include "Wait.h"

namespace {

constexpr double kFloodSeconds = 15;

TEST(StationFlood, ShowsTheValidStreamAfterAMalformedFlood)
{
    if (qEnvironmentVariable("NETNS_STATION").isEmpty())
        GTEST_SKIP() << "runs under scripts/netns-run";
    // Installed before the station's own handlers, so that it counts what
    // reaches the output (the image decoders' warnings summed).
    LogCapture log;
    StationHarness harness;
    QString error;
    ASSERT_TRUE(harness.start(&error)) << error.toStdString();
    InformationCenter* center = harness.center();

    // Frames of the normal stream carry the head's name; the flood's never do.
    QElapsedTimer clock;
    clock.start();
    qint64 floodEnd = -1;
    std::vector<qint64> validShown;
    QObject::connect(center, &InformationCenter::frameSerialNumChanged, [&] {
        if (center->deviceName() == QLatin1String("OrvValid"))
            validShown.push_back(clock.elapsed());
    });

    log.clear();
    const qint64 floodStart = clock.elapsed();
    std::unique_ptr<QProcess> sim = harness.streamingHead(
        {"--name", "OrvValid", "--flood", QString::number(kFloodSeconds), "--flood-rate", "10000", "--seconds",
         QString::number(kFloodSeconds + 60), "--seed", "15"});
    ASSERT_TRUE(sim) << "no port report from the data receiver, or the simulator did not start";
    QObject::connect(sim.get(), &QProcess::readyReadStandardOutput, [&] {
        while (sim->canReadLine()) {
            if (sim->readLine().startsWith("flood ended"))
                floodEnd = clock.elapsed();
        }
    });

    ASSERT_TRUE(waitUntil([&] { return floodEnd >= 0; }, int(kFloodSeconds + 60) * 1000)) << "the flood did not end";
    const QStringList duringFlood = log.lines();
    // The lines are summed per second, so their number follows the seconds
    // the flood took to reach and leave the station, which a busy machine
    // stretches beyond the simulator's own.
    const double floodWindowSeconds = std::max(kFloodSeconds, double(clock.elapsed() - floodStart) / 1000);
    // The normal stream is shown again; ten of its frames show that it stays.
    auto shownAfter = [&] {
        return std::count_if(validShown.begin(), validShown.end(), [&](qint64 t) { return t >= floodEnd; });
    };
    ASSERT_TRUE(waitUntil([&] { return shownAfter() >= 10; }, 30000)) << "the normal stream is not shown again";
    harness.window()->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_after_flood.png"));
    sim->kill();
    sim->waitForFinished(kWaitMs);

    // How soon is a figure for the record (bench/README.md), not a condition.
    const qint64 first = *std::find_if(validShown.begin(), validShown.end(), [&](qint64 t) { return t >= floodEnd; });
    std::cout << "first normal frame " << first - floodEnd << " ms after the flood" << std::endl;

    std::map<QString, int> byMessage;
    static const QRegularExpression digits(QStringLiteral("[-0-9.e]+"));
    for (const QString& line : duringFlood)
        ++byMessage[QString(line).replace(digits, QStringLiteral("#")).left(60)];
    std::vector<std::pair<int, QString>> worst;
    for (const auto& [message, n] : byMessage)
        worst.emplace_back(n, message);
    std::sort(worst.rbegin(), worst.rend());
    std::string top;
    for (std::size_t i = 0; i < std::min<std::size_t>(8, worst.size()); ++i)
        top += "\n  " + std::to_string(worst[i].first) + " x " + worst[i].second.toStdString();
    std::cout << "log lines during the flood: " << duringFlood.size() << " in " << floodWindowSeconds << " s" << top
              << std::endl;
    // A few summed lines a second per message, not one per datagram.
    EXPECT_LT(duringFlood.size(), 40 * floodWindowSeconds) << top;
}

} // namespace
