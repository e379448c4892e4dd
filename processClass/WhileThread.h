#pragma once

#include <atomic>
#include <memory>
#include <thread>

// Base of every looping worker: one operating-system thread that calls run()
// until stop() clears m_running. run() must do bounded steps (socket
// time-outs, short sleeps) so that stop() returns promptly.
class WhileThread
{
public:
    WhileThread() = default;
    WhileThread(const WhileThread&) = delete;
    WhileThread& operator=(const WhileThread&) = delete;
    virtual ~WhileThread();

    // Sets m_running and launches the thread. A failure to create the thread
    // is raised to the caller as std::system_error.
    virtual void start();
    // Clears m_running and joins the thread if there is one.
    virtual void stop();
    virtual void run() = 0;

    bool isRunning() const { return m_running.load(); }

protected:
    // Subclasses call this first in their destructor, so that the loop has
    // ended before the members it uses are destroyed.
    void stopAndJoin();

    std::atomic<bool> m_running{false};

private:
    std::unique_ptr<std::thread> m_thread;
};
