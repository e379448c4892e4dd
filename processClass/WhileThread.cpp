#include "WhileThread.h"

WhileThread::~WhileThread()
{
    stopAndJoin();
}

void WhileThread::start()
{
    m_running = true;
    m_thread = std::make_unique<std::thread>([this] { run(); });
}

void WhileThread::stop()
{
    stopAndJoin();
}

void WhileThread::stopAndJoin()
{
    m_running = false;
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
}
