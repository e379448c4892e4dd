#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PacketRing.h"

namespace {
std::vector<uint8_t> packet(uint8_t tag, std::size_t len = PacketRing::kSlotSize)
{
    return std::vector<uint8_t>(len, tag);
}
} // namespace

TEST(PacketRing, DisplayAndRecordReadersAreIndependent)
{
    PacketRing ring;
    EXPECT_FALSE(ring.displayHasData());
    EXPECT_FALSE(ring.recordHasData());
    for (uint8_t i = 1; i <= 3; ++i)
        ring.push(packet(i).data(), PacketRing::kSlotSize);
    EXPECT_EQ(ring.displayPending(), 3);

    std::vector<uint8_t> out(PacketRing::kSlotSize);
    ring.displayTake(out.data());
    EXPECT_EQ(out.front(), 1);
    EXPECT_EQ(ring.displayPending(), 2);

    // The recorder still sees all three; its reads do not change the display count.
    for (uint8_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(ring.recordHasData());
        ring.recordTake(out.data());
        EXPECT_EQ(out.back(), i);
    }
    EXPECT_FALSE(ring.recordHasData());
    EXPECT_EQ(ring.displayPending(), 2);
}

TEST(PacketRing, ShortPacketIsZeroPaddedToAWholeSlot)
{
    PacketRing ring;
    ring.push(packet(0xAB).data(), PacketRing::kSlotSize); // dirty the first slots
    std::vector<uint8_t> out(PacketRing::kSlotSize);
    for (int lap = 0; lap < 1; ++lap)
        ring.displayTake(out.data());
    // Fill the ring once so the next write lands on the dirty slot 0 again.
    for (std::size_t i = 1; i < PacketRing::kSlotCount; ++i)
        ring.push(packet(0xCD).data(), PacketRing::kSlotSize);
    ring.push(packet(0x11, 300).data(), 300);
    for (std::size_t i = 1; i < PacketRing::kSlotCount; ++i)
        ring.displayTake(out.data());
    ring.displayTake(out.data());
    for (std::size_t i = 0; i < 300; ++i)
        ASSERT_EQ(out[i], 0x11) << i;
    for (std::size_t i = 300; i < PacketRing::kSlotSize; ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST(PacketRing, AFullRingStillHoldsAWholeRingOfPackets)
{
    PacketRing ring;
    std::vector<uint8_t> p(PacketRing::kSlotSize);
    for (std::size_t i = 0; i < PacketRing::kSlotCount; ++i) {
        p[0] = static_cast<uint8_t>(i);
        ring.push(p.data(), p.size());
    }
    EXPECT_EQ(ring.displayPending(), int(PacketRing::kSlotCount));
    EXPECT_TRUE(ring.displayHasData()) << "the cursors coincide, but every slot is unread";
    EXPECT_TRUE(ring.recordHasData());
    EXPECT_EQ(ring.displayTakeLost(), 0u);
    EXPECT_EQ(ring.recordTakeLost(), 0u);

    std::vector<uint8_t> out(PacketRing::kSlotSize);
    ring.displayTake(out.data());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ring.displayPending(), int(PacketRing::kSlotCount) - 1);
}

// A reader lapped by the writer continues with the oldest packet still held,
// its pending count never exceeds the ring, and it learns what it lost; the
// two readers are lapped independently.
TEST(PacketRing, LappedReadersResynchroniseAndCountWhatTheyLost)
{
    PacketRing ring;
    std::vector<uint8_t> p(PacketRing::kSlotSize);
    auto push = [&](uint32_t n) {
        std::memcpy(p.data(), &n, sizeof n);
        ring.push(p.data(), p.size());
    };
    auto numberOf = [](const std::vector<uint8_t>& slot) {
        uint32_t n = 0;
        std::memcpy(&n, slot.data(), sizeof n);
        return n;
    };
    std::vector<uint8_t> out(PacketRing::kSlotSize);
    // The recorder keeps up with the first 100 packets, the display takes nothing.
    for (uint32_t i = 0; i < 100; ++i) {
        push(i);
        ring.recordTake(out.data());
    }
    const uint32_t total = uint32_t(PacketRing::kSlotCount) + 250;
    for (uint32_t i = 100; i < total; ++i)
        push(i);

    EXPECT_EQ(ring.displayPending(), int(PacketRing::kSlotCount));
    EXPECT_EQ(ring.displayTakeLost(), 250u);
    EXPECT_EQ(ring.displayTakeLost(), 0u) << "the count restarts once read";
    EXPECT_EQ(ring.recordTakeLost(), 150u);

    ASSERT_TRUE(ring.displayHasData());
    ring.displayTake(out.data());
    EXPECT_EQ(numberOf(out), 250u) << "the oldest packet still held";
    ASSERT_TRUE(ring.recordHasData());
    ring.recordTake(out.data());
    EXPECT_EQ(numberOf(out), 250u);

    uint32_t expected = 251;
    while (ring.displayHasData()) {
        ring.displayTake(out.data());
        ASSERT_EQ(numberOf(out), expected++);
    }
    EXPECT_EQ(expected, total);
    EXPECT_EQ(ring.displayPending(), 0);

    // Caught up again: new packets are taken one by one, nothing more is lost.
    push(total);
    ASSERT_TRUE(ring.displayHasData());
    ring.displayTake(out.data());
    EXPECT_EQ(numberOf(out), total);
    EXPECT_EQ(ring.displayTakeLost(), 0u);
}

TEST(PacketRing, RecordResyncStartsWithTheNextPacket)
{
    PacketRing ring;
    // More than a whole ring: what the recorder missed before it started is no loss.
    for (std::size_t i = 0; i < PacketRing::kSlotCount + 5; ++i)
        ring.push(packet(uint8_t(i)).data(), PacketRing::kSlotSize);
    ring.recordResync();
    EXPECT_FALSE(ring.recordHasData());
    EXPECT_EQ(ring.recordTakeLost(), 0u);
    for (uint8_t i = 10; i < 13; ++i)
        ring.push(packet(i).data(), PacketRing::kSlotSize);
    std::vector<uint8_t> out(PacketRing::kSlotSize);
    std::vector<uint8_t> got;
    while (ring.recordHasData()) {
        ring.recordTake(out.data());
        got.push_back(out[0]);
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{10, 11, 12}));
}

TEST(PacketRing, CommittedRingIsStillEmptyAndWorks)
{
    PacketRing ring;
    ring.commitMemory();
    EXPECT_FALSE(ring.displayHasData());
    EXPECT_FALSE(ring.recordHasData());
    EXPECT_EQ(ring.displayPending(), 0);

    ring.push(packet(7, 10).data(), 10);
    std::vector<uint8_t> out(PacketRing::kSlotSize, 0xff);
    ASSERT_TRUE(ring.displayHasData());
    ring.displayTake(out.data());
    EXPECT_EQ(out[9], 7);
    EXPECT_EQ(out[10], 0);
    ASSERT_TRUE(ring.recordHasData());
    ring.recordTake(out.data());
    EXPECT_EQ(out[0], 7);
}

// A writer and both readers at once, the readers sometimes lapped: each reader
// sees the packets in order, and what it took plus what it was told it lost
// is everything written.
TEST(PacketRing, ConcurrentWriterAndReadersAccountForEveryPacket)
{
    PacketRing ring;
    constexpr uint32_t kPackets = 60000;
    std::atomic<bool> written{false};
    struct Reader {
        uint64_t taken = 0, lost = 0;
        bool ordered = true;
    };
    auto read = [&](Reader& r, bool display) {
        std::vector<uint8_t> out(PacketRing::kSlotSize);
        uint32_t last = 0;
        bool first = true;
        for (;;) {
            const bool finished = written.load();
            const bool has = display ? ring.displayHasData() : ring.recordHasData();
            if (!has) {
                if (finished)
                    break;
                std::this_thread::yield();
                continue;
            }
            if (display)
                ring.displayTake(out.data());
            else
                ring.recordTake(out.data());
            r.lost += display ? ring.displayTakeLost() : ring.recordTakeLost();
            uint32_t n = 0;
            std::memcpy(&n, out.data(), sizeof n);
            r.ordered = r.ordered && (first || n > last);
            first = false;
            last = n;
            ++r.taken;
            if (r.taken % 4096 == 0) // stalls now and then, so that the writer laps it
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        r.lost += display ? ring.displayTakeLost() : ring.recordTakeLost();
    };
    Reader display, record;
    std::thread displayThread(read, std::ref(display), true);
    std::thread recordThread(read, std::ref(record), false);
    std::vector<uint8_t> p(PacketRing::kSlotSize);
    for (uint32_t i = 0; i < kPackets; ++i) {
        std::memcpy(p.data(), &i, sizeof i);
        ring.push(p.data(), p.size());
    }
    written = true;
    displayThread.join();
    recordThread.join();
    for (const Reader* r : {&display, &record}) {
        EXPECT_TRUE(r->ordered);
        EXPECT_EQ(r->taken + r->lost, kPackets);
    }
    EXPECT_EQ(ring.displayPending(), 0);
}
