/*
 * Checks the fixed-size header codec and the placement helpers built on it. Each field is written
 * alone at its byte offset into a zeroed header. It must decode into that member and encode back
 * to the same bytes. Reserved bytes must also survive a decode and encode, and a default header
 * must encode to zeros. The placement tests turn a header into a sample width, a packet's offset
 * and length in a frame buffer, a frame's row count and a sector's opening angle.
 */
#include <array>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "packageInfo.h"

using VoDovuzidEVE::packageInfo;
using HeaderBytes = std::array<uint8_t, packageInfo::kSize>;

namespace {

// Value-initialised, so all kSize bytes are zero. Each case starts from it, so only the bytes the
// case writes differ from zero.
HeaderBytes zeroHeader() { return {}; }

// Writes the object representation of v at b[off, off + sizeof(T)). memcpy is used instead of a
// typed store because offsets such as 2, 109 or 121 are not aligned for the type. Callers must
// keep off + sizeof(T) within kSize.
template <typename T>
void put(HeaderBytes& b, std::size_t off, T v)
{
    uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, &v, sizeof(T)); // the test machine is little-endian, like the wire
    std::memcpy(b.data() + off, tmp, sizeof(T));
}

// One table row: the member's name and offset for the failure message, a writer that puts a known
// value at that offset, and a check that the decoded member holds it.
struct FieldCase {
    const char* name;
    std::size_t offset;
    std::function<void(HeaderBytes&)> write;
    std::function<bool(const packageInfo&)> check;
};

// #f turns the member name into the row's text. The same expression v feeds both the writer and
// the check, so a float case such as 1500.5f at 48 compares bit-identical values.
#define U8(off, f, v) FieldCase{#f, off, [](auto& b) { put<uint8_t>(b, off, v); }, [](const packageInfo& h) { return h.f == (v); }}
#define U16(off, f, v) FieldCase{#f, off, [](auto& b) { put<uint16_t>(b, off, v); }, [](const packageInfo& h) { return h.f == (v); }}
#define U32(off, f, v) FieldCase{#f, off, [](auto& b) { put<uint32_t>(b, off, v); }, [](const packageInfo& h) { return h.f == (v); }}
#define U64(off, f, v) FieldCase{#f, off, [](auto& b) { put<uint64_t>(b, off, v); }, [](const packageInfo& h) { return h.f == (v); }}
#define F32(off, f, v) FieldCase{#f, off, [](auto& b) { put<float>(b, off, v); }, [](const packageInfo& h) { return h.f == (v); }}

} // namespace

TEST(PackageInfo, EveryDocumentedOffsetDecodesIntoItsField)
{
    // In each header only the listed field is written. A decode that read a neighbour's bytes
    // would see zeros there and fail the check.
    const std::vector<FieldCase> cases = {
        U8(0, packType, VoDovuzidEVE::PacketType::SectorJpeg), U8(1, dataWidth, 17), U32(2, packTime1, 0xA1B2C3D4u), U16(6, packTime2, 0xBEEF),
        U16(8, numPerRow, 512), U16(10, numPerCol, 77), U16(12, rowNumPerPack, 5), U16(14, rowSerialNum, 1234),
        U16(16, packSerialNum, 369), U16(18, packNumPerFrame, 370), U32(20, frameSerialNum, 0x01020304u),
        U8(47, workMode, 3), F32(48, acousticVelocity, 1500.5f), U32(52, dataHeight, 2000u),
        F32(56, maxDist, 40.0f), F32(60, distReso, 0.02f), F32(64, horAngleReso, 120.0f),
        F32(68, verAngleReso, 12.0f), F32(72, longitude, 113.25f), F32(76, latitude, 22.5f),
        F32(80, altitude, -3.5f), F32(84, status, 7.0f), F32(88, yaw, 271.5f), F32(92, pitch, -4.25f),
        F32(96, roll, 2.75f), F32(100, speed, 1.5f), F32(104, direction, 90.0f), U8(108, syncModel, 2),
        F32(109, workCycle, 0.2f), U8(113, power, 255), U8(114, sigModel, 8), U8(115, TVGSet, 7),
        U32(116, syncDelay, 150000u), U8(120, windowFunc, 4), F32(121, TVGA, 1.25f), F32(125, TVGB, 2.5f),
        F32(129, TVGC, 15.0f), U8(133, brightness, 18), U8(134, dynImprove, 1), U8(135, aesaMode, 2),
        F32(136, press, 1234.5f), F32(140, temp1, 21.5f), F32(144, temp2, 22.75f),
        U64(148, utcTime, 1765800000123ull), F32(168, gamma, 1.2f), F32(176, doaFreq, 20000.0f),
        F32(180, doaFregValue, 3.5f), F32(184, doa, -12.5f), F32(188, doaValue, 0.8f),
        F32(192, trx25DDirectionAngle, 45.0f),
    };
    for (const auto& c : cases) {
        auto bytes = zeroHeader();
        c.write(bytes);
        // Decodes the whole header, although only one field is set.
        const packageInfo h = packageInfo::decode(bytes.data());
        EXPECT_TRUE(c.check(h)) << c.name << " at " << c.offset;

        // Encoding into a fresh zero buffer must rebuild the input exactly. That holds only if
        // encode writes the field at the same offset and leaves zero everywhere else.
        HeaderBytes back{};
        h.encode(back.data());
        EXPECT_EQ(back, bytes) << c.name << " does not encode back to the same bytes";
    }
}

TEST(PackageInfo, ReservedSpansSurviveDecodeAndEncode)
{
    HeaderBytes bytes{};
    // Byte i holds (i * 7 + 3) mod 256, a varied pattern that also lands in bytes no field names.
    // The round trip passes only if encode carries them back unchanged.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    HeaderBytes back{};
    packageInfo::decode(bytes.data()).encode(back.data());
    EXPECT_EQ(back, bytes);
}

TEST(PackageInfo, DefaultIsAllZero)
{
    const packageInfo h;
    HeaderBytes out{};
    // Pre-filled with 0xFF so any byte that encode does not write stays 0xFF and breaks the
    // comparison with zeros.
    out.fill(0xFF);
    h.encode(out.data());
    EXPECT_EQ(out, zeroHeader());
}

TEST(PackageInfo, DeviceNameStopsAtFirstNulOrAfterFifteenBytes)
{
    struct Case { const char* raw; std::size_t len; std::string expected; };
    // A full 15-byte name with no terminator, a name cut by an embedded NUL after Orv, and an
    // empty name.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNO", 15, "ABCDEFGHIJKLMNO"},
        {"Orv\0Hidden", 10, "Orv"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        auto bytes = zeroHeader();
        // The name occupies bytes 32 to 46, so byte 47 is the first byte after it.
        std::memcpy(bytes.data() + 32, c.raw, c.len);
        bytes[47] = 9; // workMode right after the name must not leak into it
        EXPECT_EQ(packageInfo::decode(bytes.data()).deviceNameText(), c.expected);
    }
}

TEST(PackageInfo, UtcTimeIsReadUnaligned)
{
    auto bytes = zeroHeader();
    // Offset 148 leaves 148 mod 8 = 4, so the 64-bit value is not 8-byte aligned.
    put<uint64_t>(bytes, 148, 0);
    // Copied out first: a reference to the packed member would be misaligned.
    EXPECT_EQ(uint64_t(packageInfo::decode(bytes.data()).utcTime), 0u);
    put<uint64_t>(bytes, 148, 0x0102030405060708ull);
    EXPECT_EQ(uint64_t(packageInfo::decode(bytes.data()).utcTime), 0x0102030405060708ull);
}

TEST(Placement, DataWidthTable)
{
    // Pairs of width code and bytes per sample. Codes outside the table, such as 4, 15, 20, 47, 51
    // or 255, must give -1.
    const std::pair<int, int> known[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {16, 2}, {17, 4},
                                         {18, 8}, {19, 16}, {48, 2}, {49, 4}, {50, 8}};
    for (auto [code, size] : known)
        EXPECT_EQ(VoDovuzidEVE::bytesPerSample(uint8_t(code)), size) << code;
    for (int code : {4, 5, 15, 20, 47, 51, 255})
        EXPECT_EQ(VoDovuzidEVE::bytesPerSample(uint8_t(code)), -1) << code;
}

TEST(Placement, OffsetsLengthsAndLimits)
{
    packageInfo h;
    h.dataWidth = 1;
    h.numPerRow = 512;
    h.rowNumPerPack = 5;
    h.packSerialNum = 3;
    h.packNumPerFrame = 400;
    auto p = VoDovuzidEVE::placePacket(h);
    EXPECT_TRUE(p.valid);
    // dataWidth 1 gives 2 bytes per sample, so a packet carries 512 × 2 × 5 = 5120 bytes.
    EXPECT_EQ(p.length, 512u * 2 * 5);
    // Packet 3 starts after three whole packets: 3 × 5120 = 15360.
    EXPECT_EQ(p.offset, 3u * 5120);
    EXPECT_EQ(p.frameSize, 400u * 5120);

    h.rowNumPerPack = 6; // 6144 payload bytes do not fit a slot of kPacketSize bytes
    EXPECT_FALSE(VoDovuzidEVE::placePacket(h).valid);

    h.rowNumPerPack = 5;
    // Offset 13594 × 5120 = 69 601 280 plus 5120 bytes is expected to pass the end of
    // kFrameBufferSize.
    h.packSerialNum = 13594; // last byte would land beyond kFrameBufferSize
    EXPECT_FALSE(VoDovuzidEVE::placePacket(h).valid);

    h.packSerialNum = 0;
    // Code 4 is not in the width table, so no placement can be computed.
    h.dataWidth = 4;
    EXPECT_FALSE(VoDovuzidEVE::placePacket(h).valid);
}

TEST(Placement, RowsAndOpeningAngle)
{
    packageInfo h;
    h.packNumPerFrame = 10;
    h.rowNumPerPack = 4;
    // With dataHeight unset, the rows are packNumPerFrame × rowNumPerPack = 10 × 4.
    EXPECT_EQ(VoDovuzidEVE::frameRows(h), 40u);
    h.dataHeight = 33;
    // A nonzero dataHeight takes precedence over the product.
    EXPECT_EQ(VoDovuzidEVE::frameRows(h), 33u);

    // The expected angle is reso × beams when that is at most 360: 0.5 × 256 = 128 and 1.5 × 128 =
    // 192. Otherwise it is the resolution itself, so 3 × 256 = 768 gives 3.
    struct { float reso; uint16_t beams; double angle; } cases[] = {
        {0.5f, 256, 128.0}, {1.5f, 128, 192.0}, {3.0f, 256, 3.0}, {120.0f, 256, 120.0}, {360.0f, 512, 360.0}};
    for (auto c : cases) {
        h.horAngleReso = c.reso;
        h.numPerRow = c.beams;
        EXPECT_DOUBLE_EQ(VoDovuzidEVE::openingAngle(h), c.angle);
    }
}
