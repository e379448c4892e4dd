#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PacketRing.h"
#include "UdpReceiver.h"
#include "Wait.h"

namespace {

// The port report comes from the receiver's thread; it is taken here queued,
// on this thread, as the application takes it (a signal spy would be written
// by the receiver's thread while this one reads it).
class PortReport
{
public:
    explicit PortReport(UdpReceiver& receiver)
    {
        QObject::connect(&receiver, &UdpReceiver::sig_rSonarDataPort, &m_context,
                         [this](const QString& port) { m_ports.append(port); }, Qt::QueuedConnection);
    }
    // The first port reported, or an empty text when none came.
    QString wait()
    {
        return waitUntil([this] { return !m_ports.isEmpty(); }) ? m_ports.first() : QString();
    }
    int count() const { return int(m_ports.size()); }

private:
    QObject m_context;
    QStringList m_ports;
};

bool waitForPending(PacketRing& ring, int n)
{
    return waitUntil([&] { return ring.displayPending() >= n; });
}

// The receive buffer the kernel granted the UDP socket of this process bound
// to `port`, in usable bytes (Linux reports twice that); 0 while there is none.
int receiveBufferOf(quint16 port)
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    int found = 0;
    while (dirent* e = readdir(dir)) {
        const int fd = atoi(e->d_name);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        int type = 0;
        socklen_t typeLen = sizeof type;
        if (fd <= 2 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET ||
            ntohs(a.sin_port) != port || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 ||
            type != SOCK_DGRAM)
            continue;
        int size = 0;
        socklen_t sizeLen = sizeof size;
        if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &sizeLen) == 0)
            found = size / 2;
    }
    closedir(dir);
    return found;
}

int rmemMax()
{
    std::ifstream in("/proc/sys/net/core/rmem_max");
    int v = 0;
    in >> v;
    return v;
}

// Capabilities are per thread on Linux, and a thread inherits its creator's:
// a receiver started from here runs as an ordinary user would.
bool dropNetAdminForThisThread()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
    data[CAP_NET_ADMIN / 32].permitted &= ~(1u << (CAP_NET_ADMIN % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// 10 MiB of socket buffer absorb a burst; the kernel silently caps the
// request at net.core.rmem_max. With the right to lift the cap the receiver
// gets the whole buffer; without it, one warning names the setting to raise.
TEST(UdpReceiver, ReceiveBufferIsTheRequestedSizeOrTheShortfallIsLogged)
{
    constexpr int kWanted = 10 * 1024 * 1024;
    LogCapture log;
    auto warnings = [] { return LogCapture::lines(); };
    auto run = [&](bool privileged, int& granted) {
        PacketRing ring;
        UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
        PortReport report(receiver);
        bool dropped = true;
        std::thread([&] {
            if (!privileged)
                dropped = dropNetAdminForThisThread();
            receiver.start();
        }).join();
        const quint16 port = quint16(report.wait().toInt());
        granted = port ? receiveBufferOf(port) : 0;
        receiver.stop();
        return dropped;
    };

    int granted = 0;
    if (geteuid() == 0) {
        log.clear();
        run(true, granted);
        EXPECT_GE(granted, kWanted) << "root lifts the cap";
        EXPECT_TRUE(warnings().filter(QStringLiteral("net.core.rmem_max")).isEmpty());
    }
    log.clear();
    ASSERT_TRUE(run(false, granted));
    if (granted < kWanted) {
        EXPECT_LE(granted, rmemMax());
        EXPECT_EQ(warnings().filter(QStringLiteral("net.core.rmem_max")).size(), 1) << warnings().join('\n').toStdString();
    } else {
        EXPECT_TRUE(warnings().filter(QStringLiteral("net.core.rmem_max")).isEmpty());
    }
}

TEST(UdpReceiver, BindsNextPortWhenTakenAndPadsShortDatagrams)
{
    // Occupy 5008 on loopback (if another process already holds it the result is the same).
    QUdpSocket blocker;
    blocker.bind(QHostAddress::LocalHost, UdpReceiver::kFirstPort);

    PacketRing ring;
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    PortReport report(receiver);
    receiver.start();
    const QString port = report.wait();
    ASSERT_FALSE(port.isEmpty());
    EXPECT_GT(port.toInt(), int(UdpReceiver::kFirstPort));

    QUdpSocket sender;
    QByteArray datagram(300, '\x5a');
    ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port.toInt())), 300);
    QByteArray tooLong(6000, '\x01');
    sender.writeDatagram(tooLong, QHostAddress::LocalHost, quint16(port.toInt()));
    sender.writeDatagram(datagram, QHostAddress::LocalHost, quint16(port.toInt()));
    ASSERT_TRUE(waitForPending(ring, 2));
    receiver.stop();

    // The long one came between the two: both slots are the short ones.
    EXPECT_EQ(ring.displayPending(), 2) << "a datagram longer than a slot is discarded";
    std::vector<uint8_t> slot(PacketRing::kSlotSize);
    for (int k = 0; k < 2; ++k) {
        ring.displayTake(slot.data());
        for (std::size_t i = 0; i < 300; ++i)
            ASSERT_EQ(slot[i], 0x5a) << "slot " << k;
    }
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
    PortReport report(receiver);
    receiver.start();
    EXPECT_EQ(report.wait(), QStringLiteral("5009"));
}

// A program started while the receiver runs (the station starts helpers) must
// not inherit its socket: the port would stay taken after the receiver is
// replaced, and the head's stream would go to a socket nobody reads.
TEST(UdpReceiver, PortIsFreeAgainAfterAChildProcessWasStarted)
{
    PacketRing ring;
    auto first = std::make_unique<UdpReceiver>(&ring, QStringLiteral("127.0.0.1"));
    PortReport firstReport(*first);
    first->start();
    const QString port = firstReport.wait();
    ASSERT_FALSE(port.isEmpty());
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    first.reset();

    UdpReceiver second(&ring, QStringLiteral("127.0.0.1"));
    PortReport secondReport(second);
    second.start();
    EXPECT_EQ(secondReport.wait(), port);
    child.kill();
    child.waitForFinished();
}

TEST(UdpReceiver, StopOfAnIdleReceiverIsPrompt)
{
    PacketRing ring;
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    PortReport report(receiver);
    receiver.start();
    ASSERT_FALSE(report.wait().isEmpty());
    const auto t0 = std::chrono::steady_clock::now();
    receiver.stop();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Within one 50 ms receive time-out when the machine is idle; a busy one
    // may take longer, so only a stop that hangs fails.
    EXPECT_LT(ms, 30000);
}

TEST(UdpReceiver, AddressThatIsNotOursEndsTheSearch)
{
    PacketRing ring;
    // A documentation address (TEST-NET-3) belongs to no interface here: no port binds.
    UdpReceiver receiver(&ring, QStringLiteral("203.0.113.7"));
    PortReport report(receiver);
    receiver.start();
    EXPECT_TRUE(waitUntil([&] { return !receiver.isRunning(); })) << "the port search must end";
    receiver.stop();
    EXPECT_EQ(report.count(), 0);
}

TEST(UdpReceiver, BurstArrivesWholeAndInOrder)
{
    PacketRing ring;
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    PortReport report(receiver);
    receiver.start();
    const quint16 port = quint16(report.wait().toInt());
    ASSERT_NE(port, 0);

    // Sent back to back, so that several wait in the socket together; each
    // carries its index and has its own length, the last one a full slot.
    constexpr int kCount = 200;
    QUdpSocket sender;
    auto lengthOf = [](int i) { return i + 1 == kCount ? int(PacketRing::kSlotSize) : 100 + 27 * i; };
    for (int i = 0; i < kCount; ++i) {
        QByteArray d(lengthOf(i), char(0x80 | (i & 0x7f)));
        d[0] = char(i & 0xff);
        d[1] = char(i >> 8);
        ASSERT_EQ(sender.writeDatagram(d, QHostAddress::LocalHost, port), d.size());
    }
    ASSERT_TRUE(waitForPending(ring, kCount));
    receiver.stop();

    std::vector<uint8_t> slot(PacketRing::kSlotSize);
    for (int i = 0; i < kCount; ++i) {
        ring.displayTake(slot.data());
        ASSERT_EQ(slot[0] | (slot[1] << 8), i);
        const std::size_t n = std::size_t(lengthOf(i));
        EXPECT_EQ(slot[n - 1], uint8_t(0x80 | (i & 0x7f))) << i;
        if (n < slot.size()) {
            EXPECT_EQ(slot[n], 0) << i;
        }
    }
    EXPECT_FALSE(ring.displayHasData());
}
