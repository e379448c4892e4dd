#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A sonar head's command port for tests: listens on 127.0.0.1 (ephemeral
// port), serves one connection at a time, records every receive as one
// chunk with its arrival time and answers each chunk with whatever the
// responder returns (nothing for an empty string).
class FakeHead
{
public:
    using Clock = std::chrono::steady_clock;
    using Responder = std::function<std::string(const std::string& chunk)>;

    struct Chunk {
        std::string bytes;
        Clock::time_point at;
    };

    static std::string ok() { return std::string("OK\n", 3); }
    // Acknowledges every command frame; uploads and their continuation get no answer.
    static std::string ackCommands(const std::string& chunk);

    explicit FakeHead(Responder responder = ackCommands);
    ~FakeHead();
    FakeHead(const FakeHead&) = delete;
    FakeHead& operator=(const FakeHead&) = delete;

    uint16_t port() const { return m_port; }
    void setResponder(Responder responder);

    std::vector<Chunk> chunks() const;
    std::string bytes() const;            // all chunks of all connections, in order
    std::vector<std::string> frames() const;
    int connections() const { return m_connections; }
    std::string lastPeerAddress() const;
    bool peerClosed() const { return m_peerClosed; }

    // Waits (bounded) until the recorded bytes reach n, or n chunks arrived.
    bool waitBytes(std::size_t n, int timeoutMs) const;
    bool waitChunks(std::size_t n, int timeoutMs) const;
    bool waitConnections(int n, int timeoutMs) const;
    bool waitPeerClosed(int timeoutMs) const;

    // Sends bytes on the open connection, as a late reply of the head.
    void push(const std::string& bytes);
    // Drops the open connection with a reset, so the station's next send fails.
    void reset();
    void clear();

private:
    void loop();

    int m_listen = -1;
    int m_conn = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_peerClosed{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Responder m_responder;
    std::vector<Chunk> m_chunks;
    std::string m_peer;
    std::thread m_thread;
};

// Listener whose accept queue is full, so further connection attempts hang
// until the client gives up.
class SaturatedListener
{
public:
    SaturatedListener();
    ~SaturatedListener();
    SaturatedListener(const SaturatedListener&) = delete;
    SaturatedListener& operator=(const SaturatedListener&) = delete;
    uint16_t port() const { return m_port; }
    bool ready() const { return m_ready; }

private:
    int m_listen = -1;
    std::vector<int> m_fillers;
    uint16_t m_port = 0;
    bool m_ready = false;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort();

std::string hexOf(const std::string& bytes);
std::string bytesOf(std::initializer_list<int> values);
