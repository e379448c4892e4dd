// Synchronous start/stop between stations: the receiver's datagram rule and
// the sender's datagram on loopback, the broadcast to two listeners and the
// real station following a remote start. Run by scripts/netns-run, so that
// the broadcasts stay inside a private pair of network namespaces; the
// broadcast cases skip themselves anywhere else.

#include <QNetworkDatagram>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "CmdDialog.h"
#include "RemoteCommand.h"
#include "SimLog.h"
#include "StationHarness.h"
#include "UdpCommandReceiver.h"
#include "UdpCommandSender.h"
#include "Wait.h"

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

bool inPrivateNamespaces() { return !env("NETNS_STATION").isEmpty() && !env("SIM_LOG").isEmpty(); }

TEST(RemoteCommandReceiver, AcceptsOnlyStartStopCommands)
{
    UdpCommandReceiver receiver(0);
    ASSERT_NE(receiver.port(), 0);
    QSignalSpy received(&receiver, &UdpCommandReceiver::commandReceived);
    QUdpSocket peer;

    struct Case { QByteArray bytes; int emitted; bool start; };
    const Case cases[] = {
        {QByteArray::fromHex("434d440401"), 1, true},
        {QByteArray::fromHex("434d440400"), 1, false},
        {QByteArray::fromHex("434d440402"), 1, false},
        {QByteArray::fromHex("434d4404"), 0, false},            // too short
        {QByteArray::fromHex("434d44040199"), 1, true},         // bytes after the fifth are ignored
        {QByteArray::fromHex("434d440501"), 0, false},          // another command kind
        {QByteArray::fromHex("434d430401"), 0, false},          // another magic
        {QByteArray(), 0, false},
    };
    // Each case is followed by a stop command from the same socket, which
    // arrives after it: once the stop is reported, the case was handled.
    const QByteArray marker = QByteArray::fromHex("434d440400");
    for (const Case& c : cases) {
        received.clear();
        ASSERT_EQ(peer.writeDatagram(c.bytes, QHostAddress::LocalHost, receiver.port()), c.bytes.size());
        ASSERT_EQ(peer.writeDatagram(marker, QHostAddress::LocalHost, receiver.port()), marker.size());
        ASSERT_TRUE(waitUntil([&] { return received.count() == c.emitted + 1; })) << c.bytes.toHex().constData();
        if (c.emitted > 0) {
            EXPECT_EQ(received.at(0).at(0).toBool(), c.start) << c.bytes.toHex().constData();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(received.count(), c.emitted + 1) << c.bytes.toHex().constData();
    }
}

TEST(RemoteCommandSender, SendsFiveBytesAndHoldsTheSocketLibraryWhileAlive)
{
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    const int before = UdpCommandSender::socketLibraryUseCount();
    {
        UdpCommandSender sender(QHostAddress::LocalHost, listener.localPort());
        EXPECT_EQ(UdpCommandSender::socketLibraryUseCount(), before + 1);
        {
            UdpCommandSender second;
            EXPECT_EQ(UdpCommandSender::socketLibraryUseCount(), before + 2);
        }
        EXPECT_EQ(UdpCommandSender::socketLibraryUseCount(), before + 1);
        for (bool start : {true, false}) {
            ASSERT_TRUE(sender.sendStartStop(start));
            ASSERT_TRUE(waitUntil([&] { return listener.hasPendingDatagrams(); }));
            EXPECT_EQ(listener.receiveDatagram().data(), QByteArray("CMD\x04", 4) + char(start ? 1 : 0));
        }
    }
    EXPECT_EQ(UdpCommandSender::socketLibraryUseCount(), before);

    // A target that is not IPv4 is refused without sending.
    UdpCommandSender v6(QHostAddress::LocalHostIPv6, listener.localPort());
    EXPECT_FALSE(v6.sendStartStop(true));
    UdpCommandSender none{QHostAddress(), listener.localPort()};
    EXPECT_FALSE(none.sendStartStop(true));
}

TEST(RemoteCommandBroadcast, TwoListenersOnOneHostBothReceiveOneCommand)
{
    if (!inPrivateNamespaces())
        GTEST_SKIP() << "broadcasts only inside scripts/netns-run";
    UdpCommandReceiver first(RemoteCommand::kPort);
    UdpCommandReceiver second(RemoteCommand::kPort);
    ASSERT_EQ(first.port(), RemoteCommand::kPort);
    ASSERT_EQ(second.port(), RemoteCommand::kPort);
    QSignalSpy a(&first, &UdpCommandReceiver::commandReceived);
    QSignalSpy b(&second, &UdpCommandReceiver::commandReceived);

    // A start, then a stop: each listener reports each once, in order.
    UdpCommandSender sender;
    ASSERT_TRUE(sender.sendStartStop(true));
    ASSERT_TRUE(sender.sendStartStop(false));
    ASSERT_TRUE(waitUntil([&] { return a.count() >= 2 && b.count() >= 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(a.count(), 2);
    ASSERT_EQ(b.count(), 2);
    EXPECT_TRUE(a.at(0).at(0).toBool());
    EXPECT_TRUE(b.at(0).at(0).toBool());
    EXPECT_FALSE(a.at(1).at(0).toBool());
    EXPECT_FALSE(b.at(1).at(0).toBool());
}

// Command codes the simulated head received on its newest connection, heartbeats left out.
std::vector<int> headCommands()
{
    return SimLog::codes(SimLog::commands(SimLog::read()));
}

// With a head connected, another station's start acts as the start button
// here: the head is started (and stopped) and the footer follows its answer.
TEST(RemoteCommandStation, RemoteStartActsAsTheStartButton)
{
    if (!inPrivateNamespaces())
        GTEST_SKIP() << "broadcasts only inside scripts/netns-run";
    StationHarness station;
    QString error;
    ASSERT_TRUE(station.start(&error)) << error.toStdString();

    // Connected to the simulated head as the connect dialog would connect,
    // and the saved settings pushed.
    ASSERT_TRUE(station.connectTo(env("HEAD_IP")));
    ASSERT_TRUE(station.waitForSettingsPush());
    std::vector<int> expected = headCommands();

    QQuickItem* start = station.item("toolBar", "startButton");
    QQuickItem* sync = station.item("toolBar", "syncStartButton");
    QObject* footer = station.root()->findChild<QObject*>("mainFooter");
    ASSERT_TRUE(start && sync && footer);
    EXPECT_FALSE(start->property("checked").toBool());

    // After each remote command the test sends the head a command of its own
    // (the clock): what the remote command made the station send comes
    // before it on the same connection.
    auto headToldThenClock = [&](int code) {
        station.cmd()->timeService();
        expected.push_back(code);
        expected.push_back(28);
        return waitUntil([&] { return headCommands().size() >= expected.size(); }) && headCommands() == expected;
    };
    UdpCommandSender otherStation;
    ASSERT_TRUE(otherStation.sendStartStop(true));
    ASSERT_TRUE(waitUntil([&] { return start->property("checked").toBool(); }));
    EXPECT_TRUE(sync->property("checked").toBool());
    ASSERT_TRUE(waitUntil([&] { return footer->property("sonarStateText").toString() == "已启动"; }));
    EXPECT_TRUE(headToldThenClock(6)) << "the head is started";
    station.window()->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/remote_start.png"));

    ASSERT_TRUE(otherStation.sendStartStop(false));
    ASSERT_TRUE(waitUntil([&] { return !start->property("checked").toBool(); }));
    EXPECT_FALSE(sync->property("checked").toBool());
    ASSERT_TRUE(waitUntil([&] { return footer->property("sonarStateText").toString() == "未启动"; }));
    EXPECT_TRUE(headToldThenClock(6)) << "the head is stopped";
}

} // namespace
