#include <chrono>
#include <vector>

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "PacketRing.h"
#include "UdpReceiver.h"

namespace {

// Waits for the receiver's port report (it is queued from its thread).
QString waitForPort(QSignalSpy& spy)
{
    if (spy.isEmpty() && !spy.wait(3000))
        return {};
    return spy.takeFirst().at(0).toString();
}

bool waitForPending(PacketRing& ring, int n)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (ring.displayPending() < n && std::chrono::steady_clock::now() < until)
        QTest::qWait(5);
    return ring.displayPending() >= n;
}

} // namespace

TEST(UdpReceiver, BindsNextPortWhenTakenAndPadsShortDatagrams)
{
    // Occupy 5008 on loopback (if another process already holds it the result is the same).
    QUdpSocket blocker;
    blocker.bind(QHostAddress::LocalHost, UdpReceiver::kFirstPort);

    PacketRing ring;
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    QSignalSpy spy(&receiver, &UdpReceiver::sig_rSonarDataPort);
    receiver.start();
    const QString port = waitForPort(spy);
    ASSERT_FALSE(port.isEmpty());
    EXPECT_GT(port.toInt(), int(UdpReceiver::kFirstPort));

    QUdpSocket sender;
    QByteArray datagram(300, '\x5a');
    ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port.toInt())), 300);
    QByteArray tooLong(6000, '\x01');
    sender.writeDatagram(tooLong, QHostAddress::LocalHost, quint16(port.toInt()));
    sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port.toInt()));
    ASSERT_TRUE(waitForPending(ring, 2));
    QTest::qWait(100);
    receiver.stop();

    EXPECT_EQ(ring.displayPending(), 2) << "a datagram longer than a slot is discarded";
    std::vector<uint8_t> slot(PacketRing::kSlotSize);
    ring.displayTake(slot.data());
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_EQ(slot[i], 0x5a);
    for (std::size_t i = 300; i < slot.size(); ++i)
        ASSERT_EQ(slot[i], 0) << i;
}

TEST(UdpReceiver, ReportsThe5009WhenOnly5008IsTaken)
{
    QUdpSocket a, b;
    if (!a.bind(QHostAddress::LocalHost, 5008) || !b.bind(QHostAddress::LocalHost, 5009))
        GTEST_SKIP() << "ports 5008/5009 are in use by another process";
    b.close(); // 5009 free, 5008 taken

    PacketRing ring;
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    QSignalSpy spy(&receiver, &UdpReceiver::sig_rSonarDataPort);
    receiver.start();
    EXPECT_EQ(waitForPort(spy), QStringLiteral("5009"));
}

TEST(UdpReceiver, StopOfAnIdleReceiverIsPrompt)
{
    PacketRing ring;
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    QSignalSpy spy(&receiver, &UdpReceiver::sig_rSonarDataPort);
    receiver.start();
    ASSERT_FALSE(waitForPort(spy).isEmpty());
    const auto t0 = std::chrono::steady_clock::now();
    receiver.stop();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 500) << "one 50 ms receive time-out plus slack";
}

TEST(UdpReceiver, AddressThatIsNotOursEndsTheSearch)
{
    PacketRing ring;
    // A documentation address (TEST-NET-3) belongs to no interface here: no port binds.
    UdpReceiver receiver(&ring, QStringLiteral("203.0.113.7"));
    QSignalSpy spy(&receiver, &UdpReceiver::sig_rSonarDataPort);
    receiver.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (receiver.isRunning() && std::chrono::steady_clock::now() < until)
        QTest::qWait(20);
    EXPECT_FALSE(receiver.isRunning()) << "the port search must end";
    receiver.stop();
    EXPECT_EQ(spy.count(), 0);
}
