#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that a producer announces and looping workers sleep on, instead of
// polling: the ring's writer announces a packet to the display and record
// readers, a request announces itself to a worker's own loop.
//
// notify() is cheap while nobody sleeps (a fence and an atomic load, no
// system call), so that a producer may call it for every packet. A wait made
// from a WhileThread's loop also ends on that worker's wake() and stop().
class WakeSignal
{
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Producer side: call after publishing what the waiters test for.
    void notify();

    // Sleeps until ready() holds, notify() was called, the calling worker was
    // woken or stopped, or `until` has come. ready() is tested under the
    // signal's lock, so a notify() after the publish cannot be missed.
    // Returns ready() as last seen.
    template <typename Ready>
    bool waitUntil(std::chrono::steady_clock::time_point until, Ready ready);

    template <typename Ready>
    bool waitFor(std::chrono::steady_clock::duration max, Ready ready)
    {
        return waitUntil(std::chrono::steady_clock::now() + max, ready);
    }

private:
    friend class WhileThread;
    // Wakes every sleeper now (a worker's stop or wake).
    void wakeAll();
    // The calling worker's stop or wake request, if the caller is a worker.
    static bool callerInterrupted();
    static void enter(WakeSignal* signal);
    static void leave();

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::atomic<int> m_sleepers{0};
    std::atomic<unsigned> m_notifications{0};
    // Set by the notify() that woke the sleepers, cleared by a sleeper when it
    // runs: until then a further notify() has nobody left to wake and skips the
    // system call. A burst of packets while the reader waits for a core would
    // otherwise cost the writer a futex call per packet.
    std::atomic<bool> m_woken{false};
};

template <typename Ready>
bool WakeSignal::waitUntil(std::chrono::steady_clock::time_point until, Ready ready)
{
    if (ready())
        return true;
    enter(this);
    bool result;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_sleepers.fetch_add(1);
        // A notify() that found a sleeper already woken has not woken this one.
        m_woken.store(false, std::memory_order_relaxed);
        // Pairs with the fence in notify(): either the producer sees a
        // sleeper that was not woken yet, or this thread sees what it published.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const unsigned seen = m_notifications.load(std::memory_order_relaxed);
        m_condition.wait_until(lock, until, [&] {
            return ready() || m_notifications.load(std::memory_order_relaxed) != seen || callerInterrupted();
        });
        m_sleepers.fetch_sub(1);
        // Running now: what was published after the wake-up is seen below, or
        // its notify() sees the flag cleared.
        m_woken.store(false, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        result = ready();
    }
    leave();
    return result;
}
