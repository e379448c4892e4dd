#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PacketRing.h"
#include "Wait.h"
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

} // namespace

TEST(WhileThread, StartRunsLoopAndStopJoins)
{
    CountingLoop loop;
    EXPECT_FALSE(loop.isRunning());
    loop.start();
    EXPECT_TRUE(waitUntil([&] { return loop.passes >= 3; }));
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
        EXPECT_TRUE(waitUntil([&] { return loop.passes >= before + 3; })) << "round " << round;
        loop.stop();
        EXPECT_FALSE(loop.isRunning());
        const int after = loop.passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(loop.passes.load(), after) << "round " << round;
    }
}

namespace {
// A loop that sleeps on one of the waits the workers use, with a bound far
// beyond the test's own wait: it only comes round when the wait is ended
// by the event under test.
class SleepingLoop : public WhileThread
{
public:
    enum class Wait { Ring, Deadline, Socket };
    SleepingLoop(Wait wait, PacketRing& ring) : m_wait(wait), m_ring(ring) {}
    ~SleepingLoop() override { stopAndJoin(); }
    void run() override
    {
        while (m_running) {
            ++passes;
            switch (m_wait) {
            case Wait::Ring:
                if (m_ring.waitDisplayData(std::chrono::minutes(10))) {
                    std::vector<uint8_t> slot(PacketRing::kSlotSize);
                    m_ring.displayTake(slot.data());
                    ++taken;
                }
                break;
            case Wait::Deadline:
                sleepUntil(std::chrono::steady_clock::now() + std::chrono::minutes(10));
                break;
            case Wait::Socket: {
                pollfd none{-1, POLLIN, 0}; // ignored by poll(): only the wake can end it
                pollReadable(&none, 1, -1);
                break;
            }
            }
        }
    }
    std::atomic<int> passes{0};
    std::atomic<int> taken{0};

private:
    const Wait m_wait;
    PacketRing& m_ring;
};

// stop() from another thread, so that a stop that fails to wake the loop
// fails the test instead of hanging it.
bool stopsPromptly(WhileThread& loop)
{
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        loop.stop();
        stopped = true;
    });
    const bool ok = waitUntil([&] { return stopped.load(); });
    stopper.detach();
    return ok;
}
} // namespace

TEST(WhileThreadWakeUp, EveryWaitEndsOnWakeAndOnStop)
{
    for (auto wait : {SleepingLoop::Wait::Ring, SleepingLoop::Wait::Deadline, SleepingLoop::Wait::Socket}) {
        SCOPED_TRACE(int(wait));
        PacketRing ring;
        SleepingLoop loop(wait, ring);
        loop.start();
        ASSERT_TRUE(waitUntil([&] { return loop.passes >= 1; }));
        loop.wake();
        EXPECT_TRUE(waitUntil([&] { return loop.passes >= 2; })) << "wake() ends the wait";
        // A wake before the loop sleeps again is not lost.
        loop.wake();
        EXPECT_TRUE(waitUntil([&] { return loop.passes >= 3; }));
        EXPECT_TRUE(stopsPromptly(loop));
        EXPECT_FALSE(loop.isRunning());
    }
}

TEST(WhileThreadWakeUp, RingReaderWakesForEachPublishedPacket)
{
    PacketRing ring;
    SleepingLoop loop(SleepingLoop::Wait::Ring, ring);
    loop.start();
    std::vector<uint8_t> packet(PacketRing::kSlotSize, 7);
    for (int i = 1; i <= 50; ++i) {
        // The reader is asleep (or about to be) with the ring empty.
        ASSERT_TRUE(waitUntil([&] { return loop.taken == i - 1 && !ring.displayHasData(); }));
        ring.push(packet.data(), packet.size());
        ASSERT_TRUE(waitUntil([&] { return loop.taken == i; })) << "packet " << i;
    }
    EXPECT_TRUE(stopsPromptly(loop));
}

// A burst that arrives while the woken reader has not run yet wakes nobody
// again (one wake-up, not one per packet); none of its packets may be left
// waiting for a wake-up that never comes, whether the next burst follows at
// once or after the reader fell asleep again.
TEST(WhileThreadWakeUp, BurstsAreTakenWholeWithOneWakeUpEach)
{
    PacketRing ring;
    SleepingLoop loop(SleepingLoop::Wait::Ring, ring);
    loop.start();
    std::vector<uint8_t> packet(PacketRing::kSlotSize, 3);
    std::mt19937 random(11);
    int pushed = 0;
    for (int burst = 0; burst < 300; ++burst) {
        const int n = 1 + int(random() % 12);
        for (int i = 0; i < n; ++i)
            ring.push(packet.data(), packet.size());
        pushed += n;
        if (burst % 3 == 0)
            ASSERT_TRUE(waitUntil([&] { return loop.taken == pushed; })) << "burst " << burst;
    }
    EXPECT_TRUE(waitUntil([&] { return loop.taken == pushed; }));
    EXPECT_TRUE(stopsPromptly(loop));
}

TEST(WhileThreadWakeUp, RecordWaitSeesOnlyPacketsAfterTheResync)
{
    PacketRing ring;
    std::vector<uint8_t> packet(PacketRing::kSlotSize, 1);
    ring.push(packet.data(), packet.size());
    EXPECT_TRUE(ring.waitRecordData(std::chrono::milliseconds(0)));
    ring.recordResync();
    EXPECT_FALSE(ring.waitRecordData(std::chrono::milliseconds(0))) << "nothing new since the resync";
    std::thread writer([&] { ring.push(packet.data(), packet.size()); });
    EXPECT_TRUE(ring.waitRecordData(std::chrono::minutes(10)));
    writer.join();
    ring.recordTake(packet.data());
    EXPECT_FALSE(ring.recordHasData());
    EXPECT_FALSE(ring.waitRecordData(std::chrono::milliseconds(0)));
}
