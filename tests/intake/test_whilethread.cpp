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
    // The flag set as a loop that was never started would leave it.
    void raiseFlagWithoutThread() { m_running = true; }
    std::atomic<int> passes{0};
};

bool waitForPasses(CountingLoop& loop, int n)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (loop.passes < n && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return loop.passes >= n;
}
} // namespace

TEST(WhileThread, StartRunsLoopAndStopJoins)
{
    CountingLoop loop;
    EXPECT_FALSE(loop.isRunning());
    loop.start();
    EXPECT_TRUE(waitForPasses(loop, 3));
    loop.stop();
    const int after = loop.passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(loop.passes.load(), after);
    EXPECT_FALSE(loop.isRunning());
}

TEST(WhileThread, StopWithoutThreadOnlyClearsFlagAndRestartWorks)
{
    CountingLoop loop;
    loop.raiseFlagWithoutThread();
    ASSERT_TRUE(loop.isRunning());
    loop.stop();
    EXPECT_FALSE(loop.isRunning()) << "stop without a thread clears the flag";
    EXPECT_EQ(loop.passes.load(), 0) << "and runs nothing";

    // The same object starts, stops and starts again, each time with a loop
    // that really runs and really ends.
    for (int round = 1; round <= 2; ++round) {
        const int before = loop.passes;
        loop.start();
        EXPECT_TRUE(loop.isRunning());
        EXPECT_TRUE(waitForPasses(loop, before + 3)) << "round " << round;
        loop.stop();
        EXPECT_FALSE(loop.isRunning());
        const int after = loop.passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(loop.passes.load(), after) << "round " << round;
    }
}
