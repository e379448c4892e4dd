#include <algorithm>
#include <cstring>
#include <set>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "SimLog.h"
#include "SimProcess.h"
#include "Wait.h"
#include "InformationCenter.h"
#include "MainWindow.h"
#include "SearchDev.h"
#include "UdpSerchDev.h"

// These tests run in a network namespace of their own with only loopback up
// (see tests/CMakeLists.txt), so nothing they send can leave the machine.

namespace {

QByteArray record(const char* name)
{
    QByteArray r(UdpSerchDev::kRecordSize, '\0');
    r[0] = char(0xA0);
    std::memcpy(r.data() + 1, name, std::min<std::size_t>(std::strlen(name), 15));
    r[28] = 2;  // two work modes
    r[30] = 1;
    r[31] = 1;
    return r;
}

// A head's command port: acknowledges every read and keeps the frames in
// their order (a read that holds several is cut at each frame's "CMD").
class FakeHead : public QObject
{
public:
    FakeHead()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                const QByteArray bytes = s->readAll();
                for (qsizetype at = bytes.indexOf("CMD"); at >= 0;) {
                    const qsizetype next = bytes.indexOf("CMD", at + 3);
                    frames.push_back(bytes.mid(at, next < 0 ? -1 : next - at));
                    at = next;
                }
                s->write("OK\n");
            });
        });
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const QByteArray& f : frames)
            out.push_back(f.size() >= 4 ? quint8(f[3]) : -1);
        return out;
    }
    QTcpServer server;
    std::vector<QByteArray> frames;
};

// The push of the saved settings after a connection, in its order: time,
// gamma, brightness, automatic work cycle for the range, data destination,
// then range and transmit power 0. The range waits for the acknowledgement
// of the work cycle, the power has a fixed time, so a busy machine may swap
// those last two.
void expectSettingsPush(const std::vector<int>& codes)
{
    ASSERT_GE(codes.size(), 7u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 5), (std::vector<int>{28, 38, 24, 2, 0}));
    EXPECT_EQ(std::set<int>(codes.begin() + 5, codes.begin() + 7), (std::set<int>{9, 16}));
}

bool pushDone(const std::vector<int>& codes)
{
    const auto has = [&](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    return has(0) && has(9) && has(16);
}

struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    std::unique_ptr<InformationCenter> center;
    std::unique_ptr<CmdDialog> cmd;
    std::unique_ptr<IniInfo> ini;
    std::unique_ptr<SearchDev> search;
    void SetUp() override
    {
        QDir::setCurrent(dir.path()); // the ini files live in the working directory
        center = std::make_unique<InformationCenter>();
        cmd = std::make_unique<CmdDialog>();
        ini = std::make_unique<IniInfo>();
        search = std::make_unique<SearchDev>();
        // As the station wires it.
        MainWindow::wireSearch(*search, *center, *cmd, *ini);
    }
    void TearDown() override
    {
        search.reset();
        cmd.reset();
        QDir::setCurrent(oldCwd);
    }
};

} // namespace

TEST(SearchDevList, SortedNumericallyIgnoringCase)
{
    QList<SearchDev::FoundDevice> found = {
        {"127.0.0.1", "192.168.1.20", record("B")},
        {"127.0.0.1", "192.168.1.3", record("a")},
        {"127.0.0.1", "10.0.0.10", record("S10")},
        {"127.0.0.1", "10.0.0.9", record("S9")},
        {"127.0.0.1", "10.0.0.5", record("FifteenCharName")},
    };
    EXPECT_EQ(SearchDev::publishedList(found),
              (QStringList{"a\n192.168.1.3", "B\n192.168.1.20", "FifteenCharName\n10.0.0.5", "S9\n10.0.0.9", "S10\n10.0.0.10"}));
}

TEST_F(Fixture, LoopbackOnlyMeansNoNetworkAndAnswersAreKeptOncePerHead)
{
    QSignalSpy dialogs(center.get(), &InformationCenter::sigTipsDialog);
    emit center->sigCreateSearchThread(true);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.at(0).at(1).toString(), QStringLiteral("无网络"));

    emit center->sigSearching(true);
    search->f_recvDevPack(record("Second"), "10.1.1.2", "10.1.1.1");
    search->f_recvDevPack(record("First"), "10.1.1.3", "10.1.1.1");
    search->f_recvDevPack(record("Again"), "10.1.1.2", "10.1.1.9");
    ASSERT_EQ(search->foundDevices().size(), 2);
    EXPECT_EQ(search->foundDevices().at(0).hostIp, QStringLiteral("10.1.1.1")) << "the first answer's record and host stay";
    EXPECT_EQ(search->foundDevices().at(0).record, record("Second"));

    QSignalSpy list(center.get(), &InformationCenter::searchedNameAndIpChanged);
    ASSERT_TRUE(list.wait(4000)) << "published after the 3 s cycle";
    EXPECT_EQ(center->searchedNameAndIp(), (QStringList{"First\n10.1.1.3", "Second\n10.1.1.2"}));
    EXPECT_TRUE(search->foundDevices().isEmpty()) << "a new cycle starts empty";

    emit center->sigCreateSearchThread(false);
    search->f_recvDevPack(record("Late"), "10.1.1.4", "10.1.1.1");
    EXPECT_TRUE(search->foundDevices().isEmpty()) << "answers are dropped while the machinery is off";
}

TEST_F(Fixture, UnknownAddressTimesOutAfterTwoSeconds)
{
    QSignalSpy tips(center.get(), &InformationCenter::sigTipsCMD);
    QSignalSpy dialogs(center.get(), &InformationCenter::sigTipsDialog);
    QSignalSpy failed(center.get(), &InformationCenter::sigTryConnectFailed);
    search->discovery()->setProbePort(9); // nobody answers there
    emit center->sigCreateSearchThread(true);
    dialogs.clear();
    emit center->sigConnecting(true, QStringLiteral("127.0.0.7"));
    EXPECT_EQ(failed.count(), 0) << "the attempt waits for an answer";
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("127.0.0.7"));
    ASSERT_EQ(tips.count(), 1);
    EXPECT_EQ(tips.at(0).at(0).toString(), QStringLiteral("连接超时：127.0.0.7"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.at(0).at(1).toString(), QStringLiteral("连接失败"));
}

TEST_F(Fixture, ConnectingToAListedHeadPushesTheSavedSettingsInSteps)
{
    FakeHead head;
    cmd->setCommandPort(head.server.serverPort());
    ini->setGamma(1.2);
    ini->setBrightness(20);
    ini->setCurDist(50);
    center->setHostUdpPort(QStringLiteral("5010"));

    emit center->sigCreateSearchThread(true);
    emit center->sigSearching(true);
    search->f_recvDevPack(record("Head"), "127.0.0.1", "127.0.0.1");

    QSignalSpy status(center.get(), &InformationCenter::connectStatusChanged);
    emit center->sigConnecting(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(status.wait(kWaitMs));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(center->connectStatus(), InformationCenter::Connected);
    EXPECT_EQ(center->dstIp(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(center->hostIp(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(center->deviceName(), QStringLiteral("Head"));
    EXPECT_TRUE(search->foundDevices().isEmpty());

    // All seven steps; then a command of the test's own, which comes after
    // anything else the push would have sent.
    ASSERT_TRUE(waitUntil([&] { return pushDone(head.codes()); }));
    cmd->timeService();
    ASSERT_TRUE(waitUntil([&] { return head.frames.size() >= 8; }));
    const std::vector<int> codes = head.codes();
    expectSettingsPush(codes);
    EXPECT_EQ(codes.size(), 8u);
    EXPECT_EQ(head.frames[4], QByteArray::fromHex("434d44000100007f9213")) << "127.0.0.1 port 5010";
}

TEST_F(Fixture, ClosingTheSearchWhileConnectingReportsNoFailure)
{
    QSignalSpy dialogs(center.get(), &InformationCenter::sigTipsDialog);
    QSignalSpy failed(center.get(), &InformationCenter::sigTryConnectFailed);
    search->discovery()->setProbePort(9); // nobody answers there
    emit center->sigCreateSearchThread(true);
    dialogs.clear();
    emit center->sigConnecting(true, QStringLiteral("127.0.0.7"));
    // The connect dialog closes: the search machinery goes off.
    emit center->sigCreateSearchThread(false);
    // A timer that expires after the attempt's 2 s time-out could have (even
    // 5 % late): timers are served in the order they expire, so once it has
    // fired, a failure that was still due has been reported.
    QTimer after;
    after.setSingleShot(true);
    after.setTimerType(Qt::PreciseTimer);
    QSignalSpy past(&after, &QTimer::timeout);
    after.start(2000 * 105 / 100 + 50);
    ASSERT_TRUE(past.wait(kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(Fixture, OperatorGivingUpWhileTheConnectionIsMadeLeavesItClosed)
{
    FakeHead head;
    cmd->setCommandPort(head.server.serverPort());
    emit center->sigCreateSearchThread(true);
    emit center->sigSearching(true);
    search->f_recvDevPack(record("Head"), "127.0.0.1", "127.0.0.1");
    QSignalSpy status(center.get(), &InformationCenter::connectStatusChanged);
    emit center->sigConnecting(true, QStringLiteral("127.0.0.1"));
    // The attempt is under way on the command link; the dialog closes at once.
    emit center->sigCreateSearchThread(false);
    ASSERT_TRUE(waitUntil([&] { return cmd->pendingAnswers() == 0; }));
    QCoreApplication::processEvents(); // what the answer queued
    EXPECT_EQ(status.count(), 0);
    EXPECT_FALSE(cmd->connectOrNot());
}

// The head goes away (its process ends) and comes back on the same port.
TEST_F(Fixture, HeadThatDisappearsAndReturnsIsConnectedAgainWithTheSettingsPush)
{
    auto sim = std::make_unique<SimProcess>(QStringList{});
    ASSERT_TRUE(sim->started());
    const quint16 port = sim->commandPort();
    cmd->setCommandPort(port);
    ini->setGamma(1.2);
    ini->setBrightness(20);
    ini->setCurDist(50);
    center->setHostUdpPort(QStringLiteral("5010"));

    emit center->sigCreateSearchThread(true);
    emit center->sigSearching(true);
    search->f_recvDevPack(record("Head"), "127.0.0.1", "127.0.0.1");
    emit center->sigConnecting(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::Connected; }));

    sim->terminate();
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::None; }))
        << "the next heartbeat notices the loss";

    // Back on the same port: the heartbeat tries again every 3 s. How soon,
    // and how smoothly the window turns meanwhile, the soak measures.
    sim = std::make_unique<SimProcess>(QStringList{"--command-port", QString::number(port)});
    ASSERT_TRUE(sim->started());
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::Connected; }));

    // The push of a new connection, then a command of the test's own that
    // comes after anything else the push would have sent.
    auto received = [&] { return SimLog::codes(SimLog::commands(SimLog::parse(sim->lines()))); };
    ASSERT_TRUE(waitUntil([&] { return pushDone(received()); }));
    cmd->timeService();
    ASSERT_TRUE(waitUntil([&] { return received().size() >= 8; }));
    const std::vector<int> codes = received();
    expectSettingsPush(codes);
    EXPECT_EQ(codes.size(), 8u);
}
