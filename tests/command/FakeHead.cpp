/*
 * Simulates a sonar head's TCP command port on loopback for tests. A background thread polls the
 * listening socket and the one current connection, replaces any earlier connection when a new one
 * is accepted, and stores each receive as a timestamped chunk that it answers through the
 * responder. The connection, chunks, peer address and responder are shared with the test thread
 * under one mutex, and a condition variable wakes the wait methods after every accept, chunk or
 * close. Free helpers build a listener with a full accept queue, find a port with no listener, and
 * format or build byte strings.
 */
#include "FakeHead.h"

#include "MxForwardCMD.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 lets the kernel choose an ephemeral port, which listenOnLoopback reads back with
// getsockname.
sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Returns -1 when socket, bind or listen fails, and leaves port untouched in that case.
int listenOnLoopback(int backlog, uint16_t& port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(s, backlog) != 0)
        return -1;
    socklen_t len = sizeof(a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

} // namespace

std::string FakeHead::ackCommands(const std::string& chunk)
{
    // A command frame starts with the three ASCII bytes CMD followed by a one-byte code; shorter
    // or other chunks get no reply.
    if (chunk.size() < 4 || chunk.compare(0, 3, "CMD") != 0)
        return {};
    const auto code = static_cast<uint8_t>(chunk[3]);
    using namespace VoDovuzidEVE;
    // These four codes go unanswered; every other command code gets ok().
    if (code == AppUpdate || code == ReceiverUpdate || code == ParamQuery || code == VersionQuery)
        return {};
    return ok();
}

FakeHead::FakeHead(Responder responder) : m_responder(std::move(responder))
{
    m_listen = listenOnLoopback(4, m_port);
    // The thread starts only after m_listen and m_port are set, because loop reads m_listen
    // straight away.
    m_thread = std::thread([this] { loop(); });
}

FakeHead::~FakeHead()
{
    // m_stop is checked once per poll round, and each poll gives up after 50 ms, so join waits
    // about one round plus any responder call.
    m_stop = true;
    m_thread.join();
    if (m_conn >= 0)
        ::close(m_conn);
    if (m_listen >= 0)
        ::close(m_listen);
}

void FakeHead::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
}

void FakeHead::loop()
{
    std::vector<char> buf(1 << 16);
    while (!m_stop) {
        // m_conn is copied under the lock because push and reset can close and clear it from the
        // test thread; poll ignores an fd of -1.
        pollfd p[2] = {{m_listen, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            p[1].fd = m_conn;
        }
        if (::poll(p, 2, 50) <= 0)
            continue;
        if (p[0].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t len = sizeof(peer);
            const int c = ::accept(m_listen, reinterpret_cast<sockaddr*>(&peer), &len);
            if (c >= 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only one connection is served: accepting a new one closes the previous one
                // without setting m_peerClosed.
                if (m_conn >= 0)
                    ::close(m_conn);
                m_conn = c;
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
                m_peer = text;
                m_peerClosed = false;
                ++m_connections;
                m_changed.notify_all();
            }
            // The data slot is served on the next round, which polls the newly accepted fd.
            continue;
        }
        // POLLHUP and POLLERR are included so that a close or reset by the peer reaches recv as 0
        // or -1.
        if (p[1].fd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const long n = ::recv(p[1].fd, buf.data(), buf.size(), 0);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (n <= 0) {
                // m_conn may have been replaced by reset or a new accept since the poll, so it is
                // closed here only if it is still the fd that failed.
                if (m_conn == p[1].fd) {
                    ::close(m_conn);
                    m_conn = -1;
                }
                m_peerClosed = true;
            } else {
                std::string chunk(buf.data(), static_cast<std::size_t>(n));
                m_chunks.push_back({chunk, Clock::now()});
                // The responder runs with the mutex held, so it must not call methods of this
                // object that take the lock.
                const std::string reply = m_responder ? m_responder(chunk) : std::string();
                if (!reply.empty())
                    ::send(p[1].fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            m_changed.notify_all();
        }
    }
}

std::vector<FakeHead::Chunk> FakeHead::chunks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunks;
}

std::string FakeHead::bytes() const
{
    std::string all;
    for (const Chunk& c : chunks())
        all += c.bytes;
    return all;
}

// Gives one string per receive, so the boundaries follow TCP reads and not necessarily the
// sender's writes.
std::vector<std::string> FakeHead::frames() const
{
    std::vector<std::string> out;
    for (const Chunk& c : chunks())
        out.push_back(c.bytes);
    return out;
}

std::string FakeHead::lastPeerAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peer;
}

bool FakeHead::waitBytes(std::size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // The total is recounted from m_chunks on every wakeup, so clear() lowers it again.
        std::size_t total = 0;
        for (const Chunk& c : m_chunks)
            total += c.bytes.size();
        return total >= n;
    });
}

bool FakeHead::waitChunks(std::size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_chunks.size() >= n; });
}

bool FakeHead::waitConnections(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_connections >= n; });
}

bool FakeHead::waitPeerClosed(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_peerClosed.load(); });
}

void FakeHead::push(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_conn >= 0)
        ::send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void FakeHead::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_conn < 0)
        return;
    // Linger on with a zero timeout makes close send a reset instead of an orderly shutdown.
    const linger l{1, 0};
    ::setsockopt(m_conn, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    ::close(m_conn);
    m_conn = -1;
}

void FakeHead::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chunks.clear();
}

SaturatedListener::SaturatedListener()
{
    m_listen = listenOnLoopback(0, m_port);
    if (m_listen < 0)
        return;
    // With a backlog of 0 the queue holds one connection; a few more make
    // sure it is full. Their handshakes may stay pending, which is the point.
    const sockaddr_in a = loopback(m_port);
    for (int i = 0; i < 3; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
        m_fillers.push_back(s);
    }
    ::usleep(100 * 1000);
    m_ready = true;
}

SaturatedListener::~SaturatedListener()
{
    for (int s : m_fillers)
        ::close(s);
    if (m_listen >= 0)
        ::close(m_listen);
}

uint16_t closedPort()
{
    uint16_t port = 0;
    // The socket is bound and then closed, so the port number is one the kernel handed out but
    // nothing listens on.
    const int s = listenOnLoopback(1, port);
    ::close(s);
    return port;
}

std::string hexOf(const std::string& bytes)
{
    std::string out;
    char two[4];
    for (unsigned char c : bytes) {
        // Each byte takes three characters plus the terminator, for example bytes 0x0A and 0xFF
        // give "0A FF" once the trailing space is removed.
        std::snprintf(two, sizeof(two), "%02X ", c);
        out += two;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string bytesOf(std::initializer_list<int> values)
{
    std::string out;
    // Each value is cast to char, so 255 and -1 produce the same byte.
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}
