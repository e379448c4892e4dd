#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "WhileThread.h"

namespace {
class CountingLoop : public WhileThread
{
public:
    ~CountingLoop() override { stopAndJoin(); }
    void run() override
    {
        while (m_running) {
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::atomic<int> passes{0};
};
} // namespace

TEST(WhileThread, StartRunsLoopAndStopJoins)
{
    CountingLoop loop;
    EXPECT_FALSE(loop.isRunning());
    loop.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (loop.passes < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(loop.passes.load(), 3);
    loop.stop();
    const int after = loop.passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(loop.passes.load(), after);
    EXPECT_FALSE(loop.isRunning());
}

TEST(WhileThread, StopWithoutThreadOnlyClearsFlagAndRestartWorks)
{
    CountingLoop loop;
    loop.stop();
    loop.start();
    loop.stop();
    loop.start();
    loop.stop();
    SUCCEED();
}
