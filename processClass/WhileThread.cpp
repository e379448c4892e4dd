#include "WhileThread.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {
thread_local WhileThread* t_current = nullptr;
}

WhileThread::WhileThread()
    : m_eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WhileThread::~WhileThread()
{
    stopAndJoin();
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

WhileThread* WhileThread::current()
{
    return t_current;
}

void WhileThread::start()
{
    m_wakeRequested = false;
    m_running = true;
    m_thread = std::make_unique<std::thread>([this] {
        // Named, so that per-thread CPU (top -H, /proc, perf) says which worker it is.
        if (!m_name.empty())
            pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
        t_current = this;
        run();
        t_current = nullptr;
    });
}

void WhileThread::stop()
{
    stopAndJoin();
}

void WhileThread::stopAndJoin()
{
    m_running = false;
    wake();
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
}

void WhileThread::wake()
{
    m_wakeRequested.store(true);
    // Either the sleeper registered itself before this load, and is woken
    // here, or it tests the request (seq_cst) after this store.
    if (WakeSignal* signal = m_sleepingOn.load())
        signal->wakeAll();
    if (m_eventFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_eventFd, &one, sizeof one);
    }
}

void WhileThread::beginSleep(WakeSignal* signal)
{
    m_sleepingOn.store(signal);
}

void WhileThread::endSleep()
{
    m_sleepingOn.store(nullptr);
    m_wakeRequested.store(false);
}

void WhileThread::sleepUntil(std::chrono::steady_clock::time_point until)
{
    m_ownSignal.waitUntil(until, [] { return false; });
}

int WhileThread::pollReadable(pollfd* fds, std::size_t count, int timeoutMs)
{
    // The receiver waits here thousands of times a second: the usual one or
    // two sockets and the wake-up descriptor fit on the stack.
    constexpr std::size_t kOnStack = 8;
    pollfd local[kOnStack];
    std::vector<pollfd> large;
    pollfd* all = local;
    if (count + 1 > kOnStack) {
        large.resize(count + 1);
        all = large.data();
    }
    std::copy(fds, fds + count, all);
    all[count] = pollfd{m_eventFd, POLLIN, 0};
    for (std::size_t i = 0; i <= count; ++i)
        all[i].revents = 0;
    int n = 0;
    if (!interrupted()) {
        do {
            n = ::poll(all, nfds_t(count + 1), timeoutMs);
        } while (n < 0 && errno == EINTR);
    }
    if (all[count].revents & POLLIN) {
        uint64_t counter = 0;
        [[maybe_unused]] const ssize_t r = ::read(m_eventFd, &counter, sizeof counter);
        --n;
    }
    m_wakeRequested.store(false);
    for (std::size_t i = 0; i < count; ++i)
        fds[i].revents = all[i].revents;
    return n;
}
