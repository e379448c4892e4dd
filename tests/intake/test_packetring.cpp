#include <array>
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

TEST(PacketRing, WrapsAfterAWholeRingAndOverwritesTheOldest)
{
    PacketRing ring;
    std::vector<uint8_t> p(PacketRing::kSlotSize);
    for (std::size_t i = 0; i < PacketRing::kSlotCount; ++i) {
        p[0] = static_cast<uint8_t>(i);
        ring.push(p.data(), p.size());
    }
    EXPECT_EQ(ring.displayPending(), int(PacketRing::kSlotCount));
    EXPECT_FALSE(ring.displayHasData()) << "cursors coincide after a whole ring";

    p[0] = 0xEE;
    ring.push(p.data(), p.size());
    EXPECT_TRUE(ring.displayHasData());
    EXPECT_EQ(ring.displayPending(), int(PacketRing::kSlotCount) + 1);

    std::vector<uint8_t> out(PacketRing::kSlotSize);
    ring.displayTake(out.data());
    EXPECT_EQ(out[0], 0xEE) << "slot 0 was overwritten by the 12001st packet";
}

TEST(PacketRing, RecordResyncStartsWithTheNextPacket)
{
    PacketRing ring;
    for (uint8_t i = 0; i < 5; ++i)
        ring.push(packet(i).data(), PacketRing::kSlotSize);
    ring.recordResync();
    EXPECT_FALSE(ring.recordHasData());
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
