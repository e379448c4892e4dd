// Synchronous start/stop between stations: the receiver's datagram rule and
// the sender's datagram on loopback, the broadcast to two listeners and the
// real station following a remote start. Run by scripts/netns-run, so that
// the broadcasts stay inside a private pair of network namespaces; the
// broadcast cases skip themselves anywhere else.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "InformationCenter.h"
#include "QtWait.h"
#include "RemoteCommand.h"
#include "Station.h"
#include "UdpCommandReceiver.h"
#include "UdpCommandSender.h"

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
    for (const Case& c : cases) {
        received.clear();
        ASSERT_EQ(peer.writeDatagram(c.bytes, QHostAddress::LocalHost, receiver.port()), c.bytes.size());
        if (c.emitted > 0) {
            ASSERT_TRUE(received.wait(2000)) << c.bytes.toHex().constData();
        } else {
            QTest::qWait(100);
        }
        ASSERT_EQ(received.count(), c.emitted) << c.bytes.toHex().constData();
        if (c.emitted > 0) {
            EXPECT_EQ(received.at(0).at(0).toBool(), c.start) << c.bytes.toHex().constData();
        }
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
            ASSERT_TRUE(waitUntil([&] { return listener.hasPendingDatagrams(); }, 2000));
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

    UdpCommandSender sender;
    ASSERT_TRUE(sender.sendStartStop(true));
    ASSERT_TRUE(waitUntil([&] { return a.count() == 1 && b.count() == 1; }, 2000));
    EXPECT_TRUE(a.at(0).at(0).toBool());
    EXPECT_TRUE(b.at(0).at(0).toBool());
    QTest::qWait(100);
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 1);
}

// Command codes of the frames the simulator received so far, heartbeats left out.
QList<int> headCommands()
{
    QList<int> codes;
    QFile log(env("SIM_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return codes;
    static const QRegularExpression rx(QStringLiteral("^rx c=\\d+ t=\\d+ (.*)$"));
    for (const QByteArray& line : log.readAll().split('\n')) {
        const auto m = rx.match(QString::fromLatin1(line));
        const QByteArray frame = m.hasMatch() ? QByteArray::fromHex(m.captured(1).toLatin1()) : QByteArray();
        if (frame.size() >= 4 && quint8(frame[3]) != 77)
            codes << quint8(frame[3]);
    }
    return codes;
}

// With a head connected, another station's start acts as the start button
// here: the head is started (and stopped) and the footer follows its answer.
TEST(RemoteCommandStation, RemoteStartActsAsTheStartButton)
{
    if (!inPrivateNamespaces())
        GTEST_SKIP() << "broadcasts only inside scripts/netns-run";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir::setCurrent(dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("native"));
    Station station(*qApp);
    QString error;
    ASSERT_TRUE(station.load(&error)) << error.toStdString();
    auto* window = qobject_cast<QQuickWindow*>(station.root());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    auto* center = station.root()->findChild<InformationCenter*>("c_cppInformationCenter");
    ASSERT_TRUE(center);

    // Connected to the simulated head as the connect dialog would connect.
    emit center->sigCreateSearchThread(true);
    emit center->sigConnecting(true, env("HEAD_IP"));
    ASSERT_TRUE(waitUntil([&] { return center->connectStatus() == InformationCenter::Connected; }, 5000));
    QTest::qWait(1800); // the saved settings follow the connection in 200 ms steps
    const int commandsBefore = int(headCommands().size());
    ASSERT_GT(commandsBefore, 0) << "the head's log shows no commands";

    QObject* toolBar = station.root()->findChild<QObject*>("toolBar");
    auto* start = toolBar->findChild<QQuickItem*>("startButton");
    auto* sync = toolBar->findChild<QQuickItem*>("syncStartButton");
    ASSERT_TRUE(start && sync);
    EXPECT_FALSE(start->property("checked").toBool());

    QObject* footer = station.root()->findChild<QObject*>("mainFooter");
    ASSERT_TRUE(footer);
    UdpCommandSender otherStation;
    ASSERT_TRUE(otherStation.sendStartStop(true));
    ASSERT_TRUE(waitUntil([&] { return start->property("checked").toBool(); }, 2000));
    EXPECT_TRUE(sync->property("checked").toBool());
    ASSERT_TRUE(waitUntil([&] { return footer->property("sonarStateText").toString() == "已启动"; }, 3000));
    EXPECT_EQ(headCommands().mid(commandsBefore), QList<int>({6})) << "the head is started";
    window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/remote_start.png"));

    ASSERT_TRUE(otherStation.sendStartStop(false));
    ASSERT_TRUE(waitUntil([&] { return !start->property("checked").toBool(); }, 2000));
    EXPECT_FALSE(sync->property("checked").toBool());
    ASSERT_TRUE(waitUntil([&] { return footer->property("sonarStateText").toString() == "未启动"; }, 3000));
    EXPECT_EQ(headCommands().mid(commandsBefore), QList<int>({6, 6}));
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Station::prepareApplication();
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return RUN_ALL_TESTS();
}
