#include "UdpReceiver.h"

#include <vector>

#include <QDebug>

#include "PacketRing.h"
#include "PlatformSocket.h"
#include "OrvLog.h"

namespace {
constexpr int kReceiveBufferBytes = 10 * 1024 * 1024;
constexpr int kReceiveTimeoutMs = 50;
constexpr int kBatch = 32;
} // namespace

UdpReceiver::UdpReceiver(PacketRing* ring, const QString& localAddress, QObject* parent)
    : QObject(parent), m_ring(ring), m_localAddress(localAddress)
{
    orvsock::startup();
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
    orvsock::setReceiveBuffer(sock, kReceiveBufferBytes);
    orvsock::setReceiveTimeout(sock, kReceiveTimeoutMs);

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
    while (m_running) {
        const int n = orvsock::receiveBatch(sock, datagrams, PacketRing::kSlotSize, lengths, kBatch);
        for (int i = 0; i < n; ++i) {
            if (lengths[i] <= 0 || lengths[i] > static_cast<long>(PacketRing::kSlotSize))
                continue; // empty, or a datagram longer than a slot
            m_ring->push(datagrams[i], static_cast<std::size_t>(lengths[i])); // the ring zero-pads the slot
        }
    }
    orvsock::close(sock);
}
