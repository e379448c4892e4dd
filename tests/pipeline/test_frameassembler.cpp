#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameAssembler.h"

using VoDovuzidEVE::packageInfo;

namespace {

struct Pkt {
    uint32_t frame;
    uint16_t serial;
    uint16_t total;
    uint8_t dataWidth = 0;
};

// Packets of numPerRow x rowNumPerPack 8-bit samples; the payload of serial s is
// filled with s + 1 so that every packet's rows can be recognised in the frame.
std::vector<uint8_t> makePacket(const Pkt& p, uint16_t numPerRow = 8, uint16_t rows = 2, int fill = -1)
{
    std::vector<uint8_t> slot(VoDovuzidEVE::kPacketSize, 0);
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.dataWidth = p.dataWidth;
    h.numPerRow = numPerRow;
    h.rowNumPerPack = rows;
    h.packSerialNum = p.serial;
    h.packNumPerFrame = p.total;
    h.frameSerialNum = p.frame;
    h.encode(slot.data());
    const std::size_t len = std::min<std::size_t>(std::size_t(numPerRow) * rows, VoDovuzidEVE::kPayloadPerPacket);
    std::memset(slot.data() + packageInfo::kSize, fill < 0 ? p.serial + 1 : fill, len);
    return slot;
}

struct Case {
    std::string name;
    std::vector<Pkt> packets;
    std::vector<int> results;
    uint32_t frame;               // frame number of the last completed frame
    uint16_t lastSerial;          // header of that frame is its last stored packet
    std::vector<bool> present;    // per packet index of that frame: rows arrived
    int stored;                   // packets stored into that frame
};

class AssemblerCases : public testing::TestWithParam<Case> {};

TEST_P(AssemblerCases, CompletesAndZeroFillsMissingRows)
{
    const Case& c = GetParam();
    FrameAssembler a;
    std::vector<int> results;
    for (const Pkt& p : c.packets)
        results.push_back(a.addPacket(makePacket(p).data()));
    EXPECT_EQ(results, c.results);

    std::vector<uint8_t> payload(VoDovuzidEVE::kFrameBufferSize);
    packageInfo h;
    const std::size_t n = a.takeFrame(h, payload.data());
    EXPECT_EQ(h.frameSerialNum, c.frame);
    EXPECT_EQ(h.packSerialNum, c.lastSerial);
    ASSERT_EQ(n, c.present.size() * 16);
    for (std::size_t s = 0; s < c.present.size(); ++s) {
        const uint8_t want = c.present[s] ? uint8_t(s + 1) : 0;
        for (std::size_t i = 0; i < 16; ++i)
            ASSERT_EQ(payload[s * 16 + i], want) << "packet " << s << " byte " << i;
    }
    EXPECT_EQ(a.completedPackets(), c.stored);

    // Read where it lies, as the frame worker forms it: the same header, size
    // and bytes, the missing packets' zeros included.
    packageInfo inPlaceHeader;
    std::size_t inPlaceLength = 0;
    const uint8_t* inPlace = a.completedFrame(inPlaceHeader, inPlaceLength);
    ASSERT_EQ(inPlaceLength, n);
    EXPECT_EQ(inPlaceHeader.frameSerialNum, h.frameSerialNum);
    EXPECT_EQ(inPlaceHeader.packSerialNum, h.packSerialNum);
    EXPECT_EQ(std::memcmp(inPlace, payload.data(), n), 0);

    // Taken into a zeroed buffer that an earlier, larger frame left dirty: the
    // same bytes, and only the span that arrived is marked as used.
    ZeroedBuffer<uint8_t> zeroed(VoDovuzidEVE::kFrameBufferSize);
    std::memset(zeroed.data(), 0x5A, 4096);
    zeroed.markUsed(4096);
    packageInfo h2;
    ASSERT_EQ(a.takeFrame(h2, zeroed), n);
    EXPECT_EQ(std::memcmp(zeroed.data(), payload.data(), n), 0);
    EXPECT_EQ(zeroed.data()[n], 0);
    EXPECT_LE(zeroed.usedEnd(), n);
}

INSTANTIATE_TEST_SUITE_P(
    FrameAssembler, AssemblerCases,
    testing::Values(
        Case{"OnePacketFrame", {{7, 0, 1}}, {1}, 7, 0, {true}, 1},
        Case{"LostPacketCompletesOnLastSerial", {{1, 0, 4}, {1, 1, 4}, {1, 3, 4}}, {0, 0, 1}, 1, 3,
             {true, true, false, true}, 3},
        Case{"NextFrameCompletesIncompleteOne", {{1, 0, 4}, {1, 1, 4}, {1, 2, 4}, {2, 0, 4}}, {0, 0, 0, 1}, 1, 2,
             {true, true, true, false}, 3},
        Case{"PacketThatCompletedStartsNextFrame",
             {{1, 0, 4}, {1, 1, 4}, {1, 2, 4}, {2, 0, 4}, {2, 1, 4}, {2, 2, 4}, {2, 3, 4}}, {0, 0, 0, 1, 0, 0, 1}, 2,
             3, {true, true, true, true}, 4},
        Case{"OutOfOrderPackets", {{1, 1, 4}, {1, 0, 4}, {1, 2, 4}, {1, 3, 4}}, {0, 0, 0, 1}, 1, 3,
             {true, true, true, true}, 4},
        Case{"UnknownWidthChangesNothing", {{1, 0, 2}, {1, 1, 2, 4}, {1, 1, 2, 20}, {1, 1, 2}}, {0, -1, -1, 1}, 1, 1,
             {true, true}, 2},
        // The last-serial rule does not look at the frame number.
        Case{"LastSerialOfOtherFrameCloses", {{1, 0, 3}, {9, 2, 3}}, {0, 1}, 9, 2, {true, false, true}, 2},
        // Reordered or repeated packets of the frame just completed change
        // nothing: they neither start a frame of their own nor cut the next.
        Case{"LatePacketAfterItsFrameCompletedIsIgnored",
             {{1, 0, 3}, {1, 2, 3}, {1, 1, 3}, {2, 0, 3}, {2, 1, 3}, {2, 2, 3}}, {0, 1, -2, 0, 0, 1}, 2, 2,
             {true, true, true}, 3},
        Case{"RepeatedLastPacketIsIgnored", {{1, 0, 2}, {1, 1, 2}, {1, 1, 2}, {2, 0, 2}, {2, 1, 2}},
             {0, 1, -2, 0, 1}, 2, 1, {true, true}, 2},
        Case{"LatePacketDoesNotCutTheNextFrame",
             {{1, 0, 3}, {1, 2, 3}, {2, 0, 3}, {1, 1, 3}, {1, 2, 3}, {2, 1, 3}, {2, 2, 3}}, {0, 1, 0, -2, -2, 0, 1},
             2, 2, {true, true, true}, 3},
        Case{"RepeatedPacketsCountOnce", {{1, 0, 3}, {1, 0, 3}, {1, 1, 3}, {1, 2, 3}}, {0, 0, 0, 1}, 1, 2,
             {true, true, true}, 3},
        // A head that numbers every frame alike still has every frame shown.
        Case{"ConstantFrameNumbers", {{0, 0, 2}, {0, 1, 2}, {0, 0, 2}, {0, 1, 2}}, {0, 1, 0, 1}, 0, 1, {true, true},
             2},
        Case{"ConstantFrameNumbersOnePacket", {{5, 0, 1}, {5, 0, 1}}, {1, 1}, 5, 0, {true}, 1}),
    [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(FrameAssembler, RejectsPayloadBeyondSlotOrFrameBuffer)
{
    FrameAssembler a;
    // 5545 payload bytes do not fit a 5800-byte slot.
    EXPECT_EQ(a.addPacket(makePacket({1, 0, 1}, 5545, 1, 1).data()), -1);
    EXPECT_EQ(a.addPacket(makePacket({1, 0, 1}, 5544, 1, 1).data()), 1);
    // Packet 12554 of 5544 bytes would end past the 69,600,000-byte buffer.
    EXPECT_EQ(a.addPacket(makePacket({2, 12554, 12600}, 5544, 1, 1).data()), -1);
}

// Slot A holds a large frame, slot B a small one, then slot A is reused by a
// frame whose first packet is lost: those bytes must read as zero although the
// large frame wrote there.
TEST(FrameAssembler, ReusedSlotReadsZerosWhereLargerFrameHadData)
{
    FrameAssembler a;
    for (uint16_t s = 0; s < 6; ++s)
        a.addPacket(makePacket({1, s, 6}, 100, 2, 0xAB).data());
    ASSERT_EQ(a.addPacket(makePacket({2, 0, 1}, 8, 2, 0x11).data()), 1);
    ASSERT_EQ(a.addPacket(makePacket({3, 1, 3}, 300, 2, 0x22).data()), 0);
    ASSERT_EQ(a.addPacket(makePacket({3, 2, 3}, 300, 2, 0x22).data()), 1);

    std::vector<uint8_t> payload(VoDovuzidEVE::kFrameBufferSize, 0xEE);
    packageInfo h;
    ASSERT_EQ(a.takeFrame(h, payload.data()), 1800u);
    EXPECT_EQ(h.frameSerialNum, 3u);
    for (std::size_t i = 0; i < 600; ++i)
        ASSERT_EQ(payload[i], 0) << i;
    for (std::size_t i = 600; i < 1800; ++i)
        ASSERT_EQ(payload[i], 0x22) << i;
    EXPECT_EQ(payload[1800], 0xEE); // nothing beyond the frame is written
}

} // namespace
