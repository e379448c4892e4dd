#pragma once

// Thin layer over the operating system's sockets. The station's code calls
// only these functions; on Linux they are BSD sockets, and a Windows build
// would put Winsock (started once with version 2.2) behind the same names.
// Header-only and not installed: the device library and the station share it.

#include <cstddef>
#include <cstdint>
#include <string>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orvsock {

using Handle = uint64_t;
constexpr Handle kInvalid = ~Handle(0);

inline int fd(Handle h) { return static_cast<int>(h); }

// Starts the socket library where the platform needs it (nothing on POSIX).
inline bool startup() { return true; }

// Sockets are closed on exec: a program the process starts (a helper, a
// converter) must not keep them open, and with them their ports, after the
// process has closed its own copy.
#ifdef SOCK_CLOEXEC
constexpr int kSocketFlags = SOCK_CLOEXEC;
#else
constexpr int kSocketFlags = 0;
#endif

inline Handle openUdp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | kSocketFlags, 0);
    return s < 0 ? kInvalid : Handle(s);
}

inline Handle openTcp()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | kSocketFlags, 0);
    return s < 0 ? kInvalid : Handle(s);
}

inline void close(Handle h)
{
    if (h != kInvalid)
        ::close(fd(h));
}

inline bool setReceiveTimeout(Handle h, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return ::setsockopt(fd(h), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) == 0;
}

inline bool setReceiveBuffer(Handle h, int bytes)
{
    return ::setsockopt(fd(h), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0;
}

inline bool setBroadcast(Handle h, bool on)
{
    const int v = on ? 1 : 0;
    return ::setsockopt(fd(h), SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) == 0;
}

inline bool setReuseAddress(Handle h, bool on)
{
    const int v = on ? 1 : 0;
    return ::setsockopt(fd(h), SOL_SOCKET, SO_REUSEADDR, &v, sizeof(v)) == 0;
}

inline bool setNonBlocking(Handle h, bool on)
{
    const int flags = ::fcntl(fd(h), F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(fd(h), F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

// Dotted IPv4 text and port to a socket address; false for text that is not an address.
inline bool makeAddress(const std::string& ip, uint16_t port, sockaddr_in& out)
{
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, ip.c_str(), &out.sin_addr) == 1;
}

inline std::string addressText(const sockaddr_in& a)
{
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof(buf));
    return buf;
}

inline bool bind(Handle h, const sockaddr_in& a)
{
    return ::bind(fd(h), reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0;
}

inline bool localAddress(Handle h, sockaddr_in& out)
{
    socklen_t len = sizeof(out);
    return ::getsockname(fd(h), reinterpret_cast<sockaddr*>(&out), &len) == 0;
}

inline bool peerAddress(Handle h, sockaddr_in& out)
{
    socklen_t len = sizeof(out);
    return ::getpeername(fd(h), reinterpret_cast<sockaddr*>(&out), &len) == 0;
}

// Connect that gives up after timeoutMs; leaves the socket in blocking mode.
inline bool connectWithin(Handle h, const sockaddr_in& a, int timeoutMs)
{
    if (!setNonBlocking(h, true))
        return false;
    if (::connect(fd(h), reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0) {
        if (errno != EINPROGRESS)
            return false;
        fd_set w;
        FD_ZERO(&w);
        FD_SET(fd(h), &w);
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (::select(fd(h) + 1, nullptr, &w, nullptr, &tv) <= 0)
            return false;
        sockaddr_in peer{};
        if (!peerAddress(h, peer))
            return false;
    }
    return setNonBlocking(h, false);
}

// Returns bytes received, 0 for a closed connection, -1 for an error or time-out.
inline long receive(Handle h, void* buf, std::size_t len)
{
    return static_cast<long>(::recv(fd(h), buf, len, 0));
}

inline long receiveFrom(Handle h, void* buf, std::size_t len, sockaddr_in* from)
{
    socklen_t fl = sizeof(sockaddr_in);
    return static_cast<long>(::recvfrom(fd(h), buf, len, MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(from), from ? &fl : nullptr));
}

// Receives up to `count` datagrams, buffers[i] taking the i-th (bufferSize
// bytes each). Waits, up to the receive time-out, only for the first one and
// takes the rest only if already queued. lengths[i] is the datagram's real
// length, larger than bufferSize when it did not fit. Returns the number of
// datagrams received, or -1 for an error or time-out.
inline int receiveBatch(Handle h, uint8_t* const* buffers, std::size_t bufferSize, long* lengths, int count)
{
#if defined(__linux__)
    constexpr int kMaxBatch = 64;
    mmsghdr msgs[kMaxBatch];
    iovec iov[kMaxBatch];
    const int n = count < kMaxBatch ? count : kMaxBatch;
    for (int i = 0; i < n; ++i) {
        iov[i] = {buffers[i], bufferSize};
        msgs[i] = mmsghdr{};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    const int got = ::recvmmsg(fd(h), msgs, static_cast<unsigned>(n), MSG_WAITFORONE | MSG_TRUNC, nullptr);
    for (int i = 0; i < got; ++i)
        lengths[i] = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) && msgs[i].msg_len <= bufferSize
                         ? static_cast<long>(bufferSize) + 1
                         : static_cast<long>(msgs[i].msg_len);
    return got;
#else
    if (count < 1)
        return 0;
    lengths[0] = receiveFrom(h, buffers[0], bufferSize, nullptr);
    return lengths[0] < 0 ? -1 : 1;
#endif
}

inline long send(Handle h, const void* buf, std::size_t len)
{
    return static_cast<long>(::send(fd(h), buf, len, MSG_NOSIGNAL));
}

inline long sendTo(Handle h, const void* buf, std::size_t len, const sockaddr_in& to)
{
    return static_cast<long>(::sendto(fd(h), buf, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)));
}

// Outcome of starting a connection on a non-blocking socket.
enum class ConnectStart { Connected, Pending, Failed };

inline ConnectStart startConnect(Handle h, const sockaddr_in& a)
{
    if (::connect(fd(h), reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0)
        return ConnectStart::Connected;
    return errno == EINPROGRESS ? ConnectStart::Pending : ConnectStart::Failed;
}

// The events of the socket after waiting at most timeoutMs for one of
// `events`; 0 on time-out or error.
inline short pollFor(Handle h, short events, int timeoutMs)
{
    pollfd p{fd(h), events, 0};
    int n;
    do {
        n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? p.revents : 0;
}

// Waits until the socket can be written, at most timeoutMs; false on time-out or error.
inline bool waitWritable(Handle h, int timeoutMs)
{
    return (pollFor(h, POLLOUT, timeoutMs) & POLLOUT) != 0;
}

// Waits until the socket has bytes to read or was closed, at most timeoutMs;
// false on time-out.
inline bool waitReadable(Handle h, int timeoutMs)
{
    return (pollFor(h, POLLIN, timeoutMs) & (POLLIN | POLLHUP | POLLERR)) != 0;
}


} // namespace orvsock
