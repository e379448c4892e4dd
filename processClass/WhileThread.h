#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include <poll.h>

#include "WakeSignal.h"

// Base of every looping worker: one operating-system thread that calls run()
// until stop() clears m_running.
//
// One wake-up model for all of them: a loop with nothing to do sleeps on the
// event it needs, never on a fixed short sleep. That is a WakeSignal its
// producer notifies (the packet ring's readers), a deadline (sleepUntil), or
// readable sockets (pollReadable). Each of these waits also ends on wake(),
// which a request from another thread calls after changing what the loop
// reads, and on stop(). An idle worker therefore costs no CPU, and stop()
// returns as soon as the loop has finished its current step.
class WhileThread
{
public:
    WhileThread();
    WhileThread(const WhileThread&) = delete;
    WhileThread& operator=(const WhileThread&) = delete;
    virtual ~WhileThread();

    // Sets m_running and launches the thread. A failure to create the thread
    // is raised to the caller as std::system_error.
    virtual void start();
    // Clears m_running, wakes the loop and joins the thread if there is one.
    virtual void stop();
    virtual void run() = 0;

    bool isRunning() const { return m_running.load(); }

    // Ends the loop's current wait (or its next one, if it is not waiting),
    // so that it looks at its state again. Any thread may call it.
    void wake();

    // The worker whose loop is running on the calling thread, or null.
    static WhileThread* current();

protected:
    // Subclasses call this first in their destructor, so that the loop has
    // ended before the members it uses are destroyed.
    void stopAndJoin();
    // The loop thread's name (at most 15 characters are kept); before start().
    void setThreadName(std::string name) { m_name = std::move(name); }

    // Loop side: sleeps until `until`, wake() or stop().
    void sleepUntil(std::chrono::steady_clock::time_point until);
    // Loop side: waits until one of `fds` (events POLLIN) can be read, wake()
    // or stop(), at most timeoutMs (negative: no limit). Returns the number of
    // `fds` with events, 0 when woken or timed out, -1 on an error.
    int pollReadable(pollfd* fds, std::size_t count, int timeoutMs);

    std::atomic<bool> m_running{false};

private:
    friend class WakeSignal;
    bool interrupted() const { return !m_running.load() || m_wakeRequested.load(); }
    void beginSleep(WakeSignal* signal);
    // Consumes the wake request: the loop looks at its state after this.
    void endSleep();

    std::unique_ptr<std::thread> m_thread;
    std::string m_name;
    std::atomic<bool> m_wakeRequested{false};
    std::atomic<WakeSignal*> m_sleepingOn{nullptr};
    WakeSignal m_ownSignal;
    int m_eventFd = -1; // readable while a wake is pending, for pollReadable
};
