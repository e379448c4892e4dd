#include <algorithm>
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

namespace {

// The writer's progress, for readers that stall until it has lapped them:
// a stall that ends on the event, not after a time that may or may not be
// long enough on a busy machine.
struct WriterProgress {
    std::atomic<uint64_t> pushed{0};
    std::atomic<bool> written{false};

    // Pushes `count` packets tagged 0, 1, ... in their first four bytes,
    // publishing the progress the stalled readers wait on.
    void write(PacketRing& ring, uint32_t count)
    {
        std::vector<uint8_t> p(PacketRing::kSlotSize);
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(p.data(), &i, sizeof i);
            ring.push(p.data(), p.size());
            pushed.store(i + 1);
        }
        written = true;
    }

    void waitUntilLapped() const
    {
        const uint64_t lapped = pushed.load() + PacketRing::kSlotCount;
        while (pushed.load() < lapped && !written.load())
            std::this_thread::yield();
    }
};

} // namespace

// A writer and both readers at once, the readers sometimes lapped: each reader
// sees the packets in order, and what it took plus what it was told it lost
// is everything written.
TEST(PacketRing, ConcurrentWriterAndReadersAccountForEveryPacket)
{
    PacketRing ring;
    constexpr uint32_t kPackets = 60000;
    WriterProgress writer;
    struct Reader {
        uint64_t taken = 0, lost = 0;
        bool ordered = true;
    };
    auto read = [&](Reader& r, bool display) {
        std::vector<uint8_t> out(PacketRing::kSlotSize);
        uint32_t last = 0;
        bool first = true;
        for (;;) {
            const bool finished = writer.written.load();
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
            if (r.taken % 4096 == 0) // stalls now and then until the writer has lapped it
                writer.waitUntilLapped();
        }
        r.lost += display ? ring.displayTakeLost() : ring.recordTakeLost();
    };
    Reader display, record;
    std::thread displayThread(read, std::ref(display), true);
    std::thread recordThread(read, std::ref(record), false);
    writer.write(ring, kPackets);
    displayThread.join();
    recordThread.join();
    for (const Reader* r : {&display, &record}) {
        EXPECT_TRUE(r->ordered);
        EXPECT_EQ(r->taken + r->lost, kPackets);
    }
    EXPECT_EQ(ring.displayPending(), 0);
}

// The record reader's batch reads. In place: a run of slots stays in the ring
// until released; a writer that laps the reader meanwhile overwrites the
// run's first slots, the release says how many and takes no more, so that the
// next read is the oldest slot the writer left. Copied: slots are taken into
// the reader's buffer at once, across the end of the ring's memory.
TEST(PacketRing, RecordBatchReads)
{
    constexpr std::size_t kSlots = PacketRing::kSlotCount;
    struct Case {
        const char* name;
        bool copied;
        std::size_t before; // pushed and taken before the batch
        std::size_t pending; // pushed after that, unread
        std::size_t max;
        std::size_t stopAt; // accept() returns false from this slot of the batch on
        std::size_t duringWrite; // pushed between the peek and the release
        std::size_t count; // expected batch length
        std::size_t overwritten;
    };
    const Case cases[] = {
        {"run capped by max", false, 0, 20, 8, 100, 0, 8, 0},
        {"run ends where accept says no", false, 0, 20, 100, 5, 0, 5, 0},
        {"run ends at the ring's end", false, kSlots - 3, 10, 100, 100, 0, 3, 0},
        {"writer fills the ring without lapping", false, 0, 20, 10, 100, kSlots - 20, 10, 0},
        {"writer laps into the run", false, 0, 20, 10, 100, kSlots - 20 + 4, 10, 4},
        {"writer laps past the whole run", false, 0, 20, 10, 100, kSlots - 20 + 15, 10, 10},
        {"copies capped by max", true, 0, 20, 8, 100, 0, 8, 0},
        {"copies end where accept says no", true, 0, 20, 100, 5, 0, 5, 0},
        {"copies cross the ring's end", true, kSlots - 3, 12, 10, 100, 0, 10, 0},
        {"copied slots are safe from a lap", true, 0, 20, 10, 100, kSlots - 10 + 4, 10, 0},
    };
    for (const Case& c : cases) {
        PacketRing ring;
        std::vector<uint8_t> p(PacketRing::kSlotSize, 0);
        uint32_t n = 0;
        auto pushNext = [&] {
            std::memcpy(p.data(), &n, sizeof n);
            ring.push(p.data(), p.size());
            ++n;
        };
        auto tagOf = [](const uint8_t* slot) {
            uint32_t tag;
            std::memcpy(&tag, slot, sizeof tag);
            return tag;
        };
        for (std::size_t i = 0; i < c.before; ++i)
            pushNext();
        for (std::size_t i = 0; i < c.before; ++i)
            ring.recordTake(p.data());
        for (std::size_t i = 0; i < c.pending; ++i)
            pushNext();
        std::size_t seen = 0;
        auto accept = [&](const uint8_t* slot) {
            EXPECT_EQ(tagOf(slot), c.before + seen) << c.name;
            return seen++ < c.stopAt;
        };
        std::vector<uint8_t> copies(c.max * PacketRing::kSlotSize);
        PacketRing::RecordRun run;
        std::size_t count = 0;
        if (c.copied) {
            count = ring.recordTakeRun(copies.data(), c.max, accept);
        } else {
            run = ring.recordPeek(c.max, accept);
            count = run.count;
        }
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_EQ(ring.recordPending(), c.copied ? c.pending - c.count : c.pending) << c.name;
        for (std::size_t i = 0; i < c.duringWrite; ++i)
            pushNext();
        if (c.copied) {
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(tagOf(copies.data() + i * PacketRing::kSlotSize), c.before + i) << c.name;
        } else {
            EXPECT_EQ(ring.recordRelease(run), c.overwritten) << c.name;
        }
        // An in-place run stays unread until its release.
        const std::size_t unread = c.pending - (c.copied ? count : 0) + c.duringWrite;
        EXPECT_EQ(ring.recordTakeLost(), unread > kSlots ? unread - kSlots : 0) << c.name;

        // The next packet read is the oldest one neither taken nor overwritten.
        const std::size_t pushed = c.before + c.pending + c.duringWrite;
        const std::size_t oldestHeld = pushed > kSlots ? pushed - kSlots : 0;
        const std::size_t expectedNext = std::max(c.before + (c.overwritten > 0 ? 0 : c.count), oldestHeld);
        ASSERT_TRUE(ring.recordHasData()) << c.name;
        ring.recordTake(p.data());
        EXPECT_EQ(tagOf(p.data()), expectedNext) << c.name;
    }
}

// The record reader in batches, as the recorder reads, against a writer that
// laps it now and then: runs in place while it keeps up (a run is read again
// from the oldest slot the writer left when its release reports a lap),
// copies while it is far behind. Every packet is taken once, in order, or
// counted lost.
TEST(PacketRing, ConcurrentBatchReaderAccountsForEveryPacket)
{
    PacketRing ring;
    constexpr uint32_t kPackets = 60000;
    constexpr std::size_t kBatch = 64;
    WriterProgress writer;
    uint64_t taken = 0, lost = 0;
    bool ordered = true;
    std::thread reader([&] {
        std::vector<uint8_t> copies(kBatch * PacketRing::kSlotSize);
        std::vector<uint32_t> tags;
        int64_t last = -1;
        for (uint64_t batch = 0;; ++batch) {
            const bool finished = writer.written.load();
            lost += ring.recordTakeLost();
            if (!ring.recordHasData()) {
                if (finished)
                    break;
                std::this_thread::yield();
                continue;
            }
            tags.clear();
            auto accept = [&](const uint8_t* slot) {
                uint32_t tag;
                std::memcpy(&tag, slot, sizeof tag);
                tags.push_back(tag);
                return true;
            };
            if (ring.recordPending() <= PacketRing::kSlotCount / 2) {
                const PacketRing::RecordRun run = ring.recordPeek(kBatch, accept);
                if (batch % 64 == 0) // a write that stalls until the writer has lapped the run
                    writer.waitUntilLapped();
                if (ring.recordRelease(run) > 0)
                    continue;
            } else {
                ring.recordTakeRun(copies.data(), kBatch, accept);
            }
            for (uint32_t tag : tags) {
                ordered = ordered && int64_t(tag) > last;
                last = tag;
            }
            taken += tags.size();
        }
        lost += ring.recordTakeLost();
    });
    writer.write(ring, kPackets);
    reader.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(taken + lost, kPackets);
    EXPECT_EQ(ring.recordPending(), 0u);
}
