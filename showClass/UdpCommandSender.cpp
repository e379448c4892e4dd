/*
 * Sends the start/stop datagram through a platform datagram socket that the constructor opens and
 * the destructor closes. A mutex-guarded, process-wide count keeps the Windows socket library
 * started while any sender holds it: the first acquire starts it and the last release cleans it
 * up. sendStartStop checks the socket and the IPv4 target, and sets the broadcast option only for
 * the limited broadcast address. It reports success only when the whole datagram went out.
 */
#include "UdpCommandSender.h"

#include <mutex>

#include <QDebug>

#include "OrvLog.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketLength = int;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketLength = socklen_t;
#endif

namespace {

std::mutex g_libraryMutex;
// Senders whose acquire succeeded; read and changed only under g_libraryMutex.
int g_libraryUsers = 0;

int lastSocketError()
{
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

bool acquireSocketLibrary()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (g_libraryUsers == 0) {
#ifdef _WIN32
        WSADATA data;
        const int rc = WSAStartup(MAKEWORD(2, 2), &data);
        // A failed start leaves the count unchanged, so the next sender tries again and this one
        // never releases.
        if (rc != 0) {
            qCWarning(lcRemote) << "WSAStartup 失败，错误码:" << rc;
            return false;
        }
#endif
    }
    ++g_libraryUsers;
    return true;
}

void releaseSocketLibrary()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (--g_libraryUsers == 0) {
#ifdef _WIN32
        WSACleanup();
#endif
    }
}

void closeSocket(qintptr s)
{
#ifdef _WIN32
    closesocket(static_cast<SOCKET>(s));
#else
    ::close(static_cast<int>(s));
#endif
}

} // namespace

UdpCommandSender::UdpCommandSender(QObject* parent)
    : UdpCommandSender(QHostAddress(QHostAddress::Broadcast), RemoteCommand::kPort, parent)
{
}

UdpCommandSender::UdpCommandSender(const QHostAddress& target, quint16 port, QObject* parent)
    : QObject(parent), m_target(target), m_port(port)
{
    // Remembered so that the destructor releases only a library this sender acquired.
    m_libraryHeld = acquireSocketLibrary();
#ifdef SOCK_CLOEXEC
    // Not inherited by programs the station starts.
    const auto s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
#else
    const auto s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
#endif
#ifdef _WIN32
    const bool valid = s != INVALID_SOCKET;
#else
    const bool valid = s >= 0;
#endif
    if (!valid) {
        qCWarning(lcRemote) << "创建 socket 失败";
        return;
    }
    // On failure it stays -1, which makes sendStartStop refuse to send and the destructor skip the
    // close.
    m_socket = static_cast<qintptr>(s);
}

UdpCommandSender::~UdpCommandSender()
{
    if (m_socket != -1)
        closeSocket(m_socket);
    if (m_libraryHeld)
        releaseSocketLibrary();
}

int UdpCommandSender::socketLibraryUseCount()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    return g_libraryUsers;
}

bool UdpCommandSender::sendStartStop(bool start)
{
    const QByteArray datagram = RemoteCommand::datagram(start);
    if (m_socket == -1) {
        qCWarning(lcRemote) << "socket 无效，无法发送";
        return false;
    }
    if (m_target.isNull()) {
        qCWarning(lcRemote) << "目标地址未设置";
        return false;
    }
    if (m_target.protocol() != QAbstractSocket::IPv4Protocol) {
        qCWarning(lcRemote) << "仅支持 IPv4 地址";
        return false;
    }
    // Set on every send, and cleared for other targets, because the option stays on the socket
    // between calls.
    const int broadcast = m_target == QHostAddress(QHostAddress::Broadcast) ? 1 : 0;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&broadcast),
                     sizeof(broadcast)) != 0)
        qCWarning(lcRemote) << "设置广播选项失败";

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = htonl(m_target.toIPv4Address());
    const auto sent = ::sendto(m_socket, datagram.constData(), datagram.size(), 0,
                               reinterpret_cast<const sockaddr*>(&to), SocketLength(sizeof(to)));
    // Both a failed send (-1) and a short one count as failure.
    if (sent != datagram.size()) {
        qCWarning(lcRemote) << "发送失败，错误码:" << lastSocketError();
        return false;
    }
    return true;
}
