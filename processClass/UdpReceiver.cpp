#include "UdpReceiver.h"

#include <algorithm>
#include <vector>

#include <QDebug>

#include "PacketRing.h"
#include "PlatformSocket.h"
#include "OrvLog.h"

namespace {
constexpr int kReceiveBufferBytes = 10 * 1024 * 1024;
constexpr int kBatch = 32;
std::atomic<long> g_coalescingUs{UdpReceiver::kDefaultCoalescing.count()};

// The kernel silently caps the request at net.core.rmem_max (208 KiB on many
// systems), and then bursts overflow the socket with no word. With the right
// to (CAP_NET_ADMIN, as root) SO_RCVBUFFORCE lifts the cap. Returns the usable
// size the kernel granted.
int requestReceiveBuffer(orvsock::Handle sock)
{
    const int fd = orvsock::fd(sock);
    int bytes = kReceiveBufferBytes;
#ifdef SO_RCVBUFFORCE
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
#endif
        orvsock::setReceiveBuffer(sock, kReceiveBufferBytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
        return kReceiveBufferBytes; // nothing to tell
#ifdef __linux__
    granted /= 2; // Linux reports its bookkeeping share too: twice what data may use
#endif
    return granted;
}
} // namespace

UdpReceiver::UdpReceiver(PacketRing* ring, const QString& localAddress, QObject* parent)
    : QObject(parent), m_ring(ring), m_localAddress(localAddress)
{
    setThreadName("receiver");
    orvsock::startup();
}

bool UdpReceiver::fitsSlot(long length)
{
    return length > 0 && length <= static_cast<long>(PacketRing::kSlotSize);
}

void UdpReceiver::setCoalescing(std::chrono::microseconds wait)
{
    g_coalescingUs.store(std::max(0L, long(wait.count())));
}

std::chrono::microseconds UdpReceiver::coalescing()
{
    return std::chrono::microseconds(g_coalescingUs.load());
}

UdpReceiver::~UdpReceiver()
{
    stopAndJoin();
}

void UdpReceiver::run()
{
    orvsock::Handle sock = orvsock::openUdp();
    if (sock == orvsock::kInvalid) {
        qCWarning(lcIntake) << "创建udp 套接字失败" << m_localAddress;
        m_running = false;
        return;
    }
    // Option errors are tolerated: the defaults still work, only with less slack.
    const int granted = requestReceiveBuffer(sock);
    if (granted < kReceiveBufferBytes)
        qCWarning(lcIntake).noquote() << QStringLiteral("udp 接收缓冲区只有 %1 字节（需要 %2），数据突发时会丢包；"
                                                        "请以 root 运行，或把 net.core.rmem_max 提高到 %2：sysctl -w net.core.rmem_max=%2")
                                             .arg(granted)
                                             .arg(kReceiveBufferBytes);
    // The loop takes what is queued and sleeps in poll() when nothing is.
    orvsock::setNonBlocking(sock, true);

    sockaddr_in local{};
    int port = kFirstPort;
    bool bound = false;
    if (orvsock::makeAddress(m_localAddress.toStdString(), 0, local)) {
        // The search ends at 65535: an address that is not ours binds nowhere.
        for (; port <= 65535 && m_running; ++port) {
            local.sin_port = htons(static_cast<uint16_t>(port));
            if (orvsock::bind(sock, local)) {
                bound = true;
                break;
            }
        }
    }
    if (!bound) {
        qCWarning(lcIntake) << "接收声纳udp 数据的端口绑定失败，ip:" << m_localAddress;
        orvsock::close(sock);
        m_running = false; // the worker has ended; stop() still joins it
        return;
    }

    qCDebug(lcIntake) << "接收声纳udp 数据的端口：" << port << "ip:" << QString::fromStdString(orvsock::addressText(local));
    emit sig_rSonarDataPort(QString::number(port));

    // Datagrams are taken in small batches, one system call for all that are
    // queued, and pushed in arrival order. The buffers are allocated once per run.
    std::vector<uint8_t> buffers(kBatch * PacketRing::kSlotSize);
    uint8_t* datagrams[kBatch];
    for (int i = 0; i < kBatch; ++i)
        datagrams[i] = buffers.data() + std::size_t(i) * PacketRing::kSlotSize;
    long lengths[kBatch];
    pollfd readable{orvsock::fd(sock), POLLIN, 0};
    const std::chrono::microseconds gather = coalescing();
    while (m_running) {
        const int n = orvsock::receiveBatch(sock, datagrams, PacketRing::kSlotSize, lengths, kBatch);
        if (n <= 0) {
            pollReadable(&readable, 1, -1);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            if (fitsSlot(lengths[i]))
                m_ring->push(datagrams[i], static_cast<std::size_t>(lengths[i]));
        }
        // A full batch leaves more queued: take it at once.
        if (n < kBatch && gather.count() > 0)
            sleepUntil(std::chrono::steady_clock::now() + gather);
    }
    orvsock::close(sock);
}
