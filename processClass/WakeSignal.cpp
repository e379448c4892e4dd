#include "WakeSignal.h"

#include "WhileThread.h"

void WakeSignal::notify()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_relaxed) == 0 || m_woken.load(std::memory_order_relaxed))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The sleepers seen above may have left meanwhile; a flag set for
        // nobody would silence the next sleeper's wake-up.
        if (m_sleepers.load(std::memory_order_relaxed) == 0)
            return;
        m_woken.store(true, std::memory_order_relaxed);
        m_notifications.fetch_add(1, std::memory_order_relaxed);
    }
    m_condition.notify_all();
}

void WakeSignal::wakeAll()
{
    // The lock orders this with a sleeper between its test and its sleep.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_condition.notify_all();
}

bool WakeSignal::callerInterrupted()
{
    const WhileThread* self = WhileThread::current();
    return self && self->interrupted();
}

void WakeSignal::enter(WakeSignal* signal)
{
    if (WhileThread* self = WhileThread::current())
        self->beginSleep(signal);
}

void WakeSignal::leave()
{
    if (WhileThread* self = WhileThread::current())
        self->endSleep();
}
