/*
 * Discovers sonar heads: a probe is sent from every bound interface socket, or from the default
 * socket while none is bound, and a worker thread polls the same sockets and emits each answer
 * that passes the header test. The emitted answer is a fixed-size record, with the sender's
 * address and the local address that received it. rebuildSockets, sendProbe and run all take
 * m_socketLock, so a probe or a read never uses a handle that is being closed. The destructor
 * stops and joins the thread before it closes any socket.
 */
#include "UdpSerchDev.h"

#include <algorithm>
#include <cstring>

#include <QDebug>
#include "OrvLog.h"

namespace {
constexpr int kReceiveBufferBytes = 0xA00000;
constexpr int kReceiveTimeoutMs = 50;
constexpr std::size_t kMaxAnswer = 1024;
constexpr int kNameOffset = 1;
constexpr int kNameSize = 15;
const char kProbe[] = "OrvSearching"; // sent with its terminating zero: 13 bytes

void applyDiscoveryOptions(orvsock::Handle s)
{
    orvsock::setReceiveBuffer(s, kReceiveBufferBytes);
    orvsock::setReceiveTimeout(s, kReceiveTimeoutMs);
    orvsock::setBroadcast(s, true);
    orvsock::setReuseAddress(s, true);
    // The loop waits in poll() and then takes what is queued, without blocking.
    orvsock::setNonBlocking(s, true);
}
} // namespace

UdpSerchDev::UdpSerchDev(QObject* parent)
    : QObject(parent)
{
    setThreadName("discovery");
    orvsock::startup();
    m_defaultSocket = orvsock::openUdp();
    if (m_defaultSocket != orvsock::kInvalid)
        applyDiscoveryOptions(m_defaultSocket);
}

UdpSerchDev::~UdpSerchDev()
{
    stopAndJoin();
    closeInterfaceSockets();
    orvsock::close(m_defaultSocket);
}

// The 0xA0 form needs only one byte; the 0x00 form needs at least four, so that memcmp stays
// inside the datagram: a 3-byte "\0Or" is refused.
bool UdpSerchDev::isDeviceAnswer(const char* data, long length)
{
    if (length < 1)
        return false;
    if (static_cast<unsigned char>(data[0]) == 0xA0)
        return true;
    return length >= 4 && data[0] == 0x00 && std::memcmp(data + 1, "Orv", 3) == 0;
}

QString UdpSerchDev::deviceNameOf(const QByteArray& record)
{
    // mid gives at most 15 bytes, fewer for a short record; qstrnlen stops at the first zero, so
    // bytes "Head7\0..." give "Head7", and a name filling all 15 bytes is kept whole.
    const QByteArray field = record.mid(kNameOffset, kNameSize);
    return QString::fromUtf8(field.constData(), static_cast<qsizetype>(qstrnlen(field.constData(), uint(field.size()))));
}

void UdpSerchDev::closeInterfaceSockets()
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    for (orvsock::Handle s : m_sockets)
        orvsock::close(s);
    m_sockets.clear();
}

void UdpSerchDev::rebuildSockets(const QStringList& hostAddresses)
{
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        for (orvsock::Handle s : m_sockets)
            orvsock::close(s);
        m_sockets.clear();
        // Each address gets its own socket on port 0 (any free port); a failed open or bind skips
        // only that address, so the set may end empty, and then probing and reception fall back to
        // m_defaultSocket.
        for (const QString& address : hostAddresses) {
            sockaddr_in local{};
            orvsock::Handle s = orvsock::openUdp();
            if (s == orvsock::kInvalid)
                continue;
            applyDiscoveryOptions(s);
            if (!orvsock::makeAddress(address.toStdString(), 0, local) || !orvsock::bind(s, local)) {
                qCDebug(lcDiscovery) << "绑定失败：" << address;
                orvsock::close(s);
                continue;
            }
            m_sockets.push_back(s);
        }
    }
    // The loop polls the old set: it takes the new one.
    wake();
}

void UdpSerchDev::sendProbe(bool directed, const QString& address)
{
    // Only logged: the probe is still sent.
    if (!m_running)
        qCDebug(lcDiscovery) << "接收线程已关闭，请重新开启";
    sockaddr_in to{};
    // A text that makeAddress refuses sends nothing.
    if (!orvsock::makeAddress(directed ? address.toStdString() : std::string("255.255.255.255"), m_probePort, to))
        return;
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_sockets.empty()) {
        const long n = orvsock::sendTo(m_defaultSocket, kProbe, sizeof(kProbe), to);
        qCDebug(lcDiscovery) << "发送 OrvSearching 到局域网" << n;
        return;
    }
    for (orvsock::Handle s : m_sockets)
        orvsock::sendTo(s, kProbe, sizeof(kProbe), to);
}

void UdpSerchDev::handleDatagram(const char* data, long length, const sockaddr_in& from, orvsock::Handle sock)
{
    if (!isDeviceAnswer(data, length))
        return;
    sockaddr_in local{};
    // The receiving socket's own address tells which local interface the head answered on.
    orvsock::localAddress(sock, local);
    // The record is kept at its fixed size: shorter answers zero-padded, longer ones cut.
    QByteArray record(kRecordSize, '\0');
    std::memcpy(record.data(), data, std::min<std::size_t>(std::size_t(length), kRecordSize));
    emit sigDeviceData(record, QString::fromStdString(orvsock::addressText(from)),
                       QString::fromStdString(orvsock::addressText(local)));
}

void UdpSerchDev::run()
{
    qCDebug(lcDiscovery) << "搜索声纳线程开始";
    char buffer[kMaxAnswer];
    std::vector<pollfd> fds;
    while (m_running) {
        fds.clear();
        {
            std::lock_guard<std::mutex> lock(m_socketLock);
            if (m_sockets.empty())
                fds.push_back({orvsock::fd(m_defaultSocket), POLLIN, 0});
            for (orvsock::Handle s : m_sockets)
                fds.push_back({orvsock::fd(s), POLLIN, 0});
        }
        // The wait has no timeout; a result of zero or less starts the next pass, which rebuilds
        // the poll list from the current set.
        if (pollReadable(fds.data(), fds.size(), -1) <= 0)
            continue;
        // Under the lock the set cannot change; a socket that was replaced
        // while the loop polled is skipped (the next pass polls the new set).
        std::lock_guard<std::mutex> lock(m_socketLock);
        const bool useDefault = m_sockets.empty();
        for (const pollfd& p : fds) {
            // POLLERR is taken too; the read that follows ends the inner loop when it yields
            // nothing.
            if (!(p.revents & (POLLIN | POLLERR)))
                continue;
            orvsock::Handle s = orvsock::kInvalid;
            // The default socket's descriptor counts only while no interface socket exists, and
            // descriptors of sockets replaced during the poll match no handle and are skipped.
            if (useDefault && p.fd == orvsock::fd(m_defaultSocket))
                s = m_defaultSocket;
            for (orvsock::Handle h : m_sockets)
                if (orvsock::fd(h) == p.fd)
                    s = h;
            if (s == orvsock::kInvalid)
                continue;
            // The socket is non-blocking, so reads continue until nothing is left: one wake-up
            // handles every queued answer.
            for (;;) {
                sockaddr_in from{};
                const long n = orvsock::receiveFrom(s, buffer, sizeof(buffer), &from);
                if (n <= 0)
                    break;
                handleDatagram(buffer, std::min<long>(n, long(sizeof(buffer))), from, s);
                // Answers on the default socket skip the per-answer log lines below.
                if (s == m_defaultSocket)
                    continue;
                sockaddr_in local{};
                orvsock::localAddress(s, local);
                qCDebug(lcDiscovery) << "接收到主机回复的udp连接包" << QString::fromStdString(orvsock::addressText(from));
                qCDebug(lcDiscovery) << "本机ip: " << QString::fromStdString(orvsock::addressText(local)) << "端口："
                                     << ntohs(local.sin_port);
            }
        }
    }
    qCDebug(lcDiscovery) << "搜索声纳线程停止";
    // The default socket is not closed here; it stays open until the destructor, so a later run
    // can use it again.
    closeInterfaceSockets();
}
