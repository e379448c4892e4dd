#include <algorithm>
#include <cstring>
#include <set>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "QtWait.h"
#include "SimProcess.h"
#include "InformationCenter.h"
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

// A head's command port: acknowledges every frame and notes when it came.
class FakeHead : public QObject
{
public:
    struct Frame { qint64 ms; QByteArray bytes; };
    FakeHead()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            clock.start();
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                frames.push_back({clock.elapsed(), s->readAll()});
                s->write("OK\n");
            });
        });
    }
    QTcpServer server;
    QElapsedTimer clock;
    std::vector<Frame> frames;
};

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
        search = std::make_unique<SearchDev>(center.get(), cmd.get(), ini.get());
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
    QElapsedTimer t;
    t.start();
    emit center->sigConnecting(true, QStringLiteral("127.0.0.7"));
    ASSERT_TRUE(failed.wait(3000));
    EXPECT_GE(t.elapsed(), 1900);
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
    ASSERT_TRUE(status.wait(2000));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(center->connectStatus(), InformationCenter::Connected);
    EXPECT_EQ(center->dstIp(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(center->hostIp(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(center->deviceName(), QStringLiteral("Head"));
    EXPECT_TRUE(search->foundDevices().isEmpty());

    // All seven steps, then a little longer for any that should not come.
    QTest::qWaitFor([&] { return head.frames.size() >= 7; }, 5000);
    QTest::qWait(300);
    // code, earliest and latest arrival after the first command (ms): the
    // steps' spacing, which a busy machine may stretch a little but never
    // shorten (coarse timers may fire 5 % early).
    struct Expect { int code; int from; int to; };
    const Expect expected[] = {
        {28, 0, 150},     // time service at once
        {38, 150, 350},   // gamma
        {24, 350, 550},   // brightness
        {2, 550, 750},    // range 50 m needs the automatic work cycle first...
        {0, 950, 1150},   // data address and port
        {9, 1050, 1300},  // ...and the range itself 500 ms later
        {16, 1150, 1400}, // transmit power 0
    };
    std::vector<FakeHead::Frame> frames = head.frames;
    ASSERT_EQ(frames.size(), std::size(expected));
    std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    const auto first = frames.front().ms;
    EXPECT_LE(first, 1000) << "the time service goes at once";
    // By code: the range waits for the acknowledgement of the work cycle, the
    // power has a fixed time, so a busy machine may swap those two.
    for (const Expect& e : expected) {
        const auto f = std::find_if(frames.begin(), frames.end(), [&](const FakeHead::Frame& fr) {
            return fr.bytes.size() >= 4 && quint8(fr.bytes[3]) == e.code;
        });
        ASSERT_NE(f, frames.end()) << "code " << e.code;
        EXPECT_GE(f->ms - first, e.from * 95 / 100 - 10) << "code " << e.code;
        EXPECT_LE(f->ms - first, e.to + 200) << "code " << e.code;
    }
    EXPECT_EQ(frames[4].bytes, QByteArray::fromHex("434d44000100007f9213")) << "127.0.0.1 port 5010";
}

TEST_F(Fixture, ClosingTheSearchWhileConnectingReportsNoFailure)
{
    QSignalSpy dialogs(center.get(), &InformationCenter::sigTipsDialog);
    QSignalSpy failed(center.get(), &InformationCenter::sigTryConnectFailed);
    search->discovery()->setProbePort(9); // nobody answers there
    emit center->sigCreateSearchThread(true);
    dialogs.clear();
    emit center->sigConnecting(true, QStringLiteral("127.0.0.7"));
    QTest::qWait(300);
    // The connect dialog closes: the search machinery goes off.
    emit center->sigCreateSearchThread(false);
    QTest::qWait(2200);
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
    ASSERT_TRUE(waitUntil([&] { return cmd->pendingAnswers() == 0; }, 3000));
    QTest::qWait(300);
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
    // As the application wires it.
    QObject::connect(cmd.get(), &CmdDialog::sig_disconnect, search.get(), &SearchDev::f_reconnect);

    emit center->sigCreateSearchThread(true);
    emit center->sigSearching(true);
    search->f_recvDevPack(record("Head"), "127.0.0.1", "127.0.0.1");
    emit center->sigConnecting(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::Connected; }, 3000));

    // The simulator's start and end are waited for on this thread; the
    // window's turning is watched only while the station works alone.
    sim->terminate();
    auto ticks = std::make_unique<TickWatch>();
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::None; }, 5000))
        << "the next heartbeat notices the loss";
    QTest::qWait(1000);
    const qint64 gapWhileGone = ticks->longestGapMs();

    sim = std::make_unique<SimProcess>(QStringList{"--command-port", QString::number(port)});
    ASSERT_TRUE(sim->started());
    ticks = std::make_unique<TickWatch>();
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::Connected; }, 5000));
    EXPECT_LE(back.elapsed(), 3500) << "the heartbeat tries again every 3 s";

    // The push of a new connection, in its order: time, gamma, brightness,
    // automatic work cycle for the range, data destination, range, power 0.
    std::vector<int> codes;
    auto received = [&] {
        static const QRegularExpression rx(QStringLiteral("^rx c=1 t=\\d+ 43 4d 44 ([0-9a-f]{2})"));
        codes.clear();
        for (const QString& line : sim->lines()) {
            const auto m = rx.match(line);
            if (m.hasMatch() && m.captured(1) != QLatin1String("4d")) // heartbeats
                codes.push_back(m.captured(1).toInt(nullptr, 16));
        }
        return codes.size();
    };
    QTest::qWaitFor([&] { return received() >= 7; }, 5000);
    QTest::qWait(300);
    received();
    // The range waits for the acknowledgement of the work cycle, the power
    // has a fixed time: a busy machine may swap the last two.
    ASSERT_EQ(codes.size(), 7u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 5), (std::vector<int>{28, 38, 24, 2, 0}));
    EXPECT_EQ(std::set<int>(codes.begin() + 5, codes.end()), (std::set<int>{9, 16}));
    EXPECT_LT(gapWhileGone, 250) << "the window kept turning while the head was gone";
    EXPECT_LT(ticks->longestGapMs(), 250) << "the window kept turning while it reconnected";
}
