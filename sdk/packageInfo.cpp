/*
 * Converts the packed packet header between its little-endian wire bytes and packageInfo, and
 * derives from a header the sample size, a packet's place in the frame buffer, the frame's row
 * count and its opening angle. One visit() routine lists each member's wire offset and runs with a
 * Decoder for decode() or an Encoder for encode(). Static asserts tie each listed offset to the
 * struct layout. placePacket relies on bytesPerSample and returns its placement as
 * default-constructed for an unknown width code.
 */
#include "packageInfo.h"

#include <cstring>
#include <type_traits>

namespace VoDovuzidEVE {
namespace {

// Little-endian load and store of one scalar at a byte position.
template <typename T>
T loadLE(const uint8_t* p)
{
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    // The value is assembled byte by byte, lowest first, in an unsigned integer of the same size,
    // so the result does not depend on host byte order. memcpy then takes its bits as T, which
    // covers float and double too. E.g. bytes 0x34, 0x12 give 0x1234 for a uint16_t.
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    T v;
    std::memcpy(&v, &u, sizeof(T));
    return v;
}

template <typename T>
void storeLE(uint8_t* p, T v)
{
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    // Inverse of loadLE: T's bits go into an unsigned integer whose bytes are written lowest
    // first.
    U u;
    std::memcpy(&u, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// One list of (wire offset, member) drives both directions, so decode and
// encode cannot disagree. Members are copied through locals because they are
// packed and may not be bound to references.
struct Decoder {
    const uint8_t* src;
    // The second argument only selects T; its value is ignored, and the loaded value is assigned
    // back to the member by visit.
    template <typename T> T scalar(std::size_t off, T) const { return loadLE<T>(src + off); }
    void bytes(std::size_t off, void* dst, std::size_t n) const { std::memcpy(dst, src + off, n); }
};
struct Encoder {
    uint8_t* dst;
    // Returns the written value so that the same assignment in visit leaves the member unchanged.
    template <typename T> T scalar(std::size_t off, T v) const { storeLE<T>(dst + off, v); return v; }
    void bytes(std::size_t off, void* src, std::size_t n) const { std::memcpy(dst + off, src, n); }
};

template <typename Codec>
void visit(packageInfo& h, const Codec& c)
{
// Each use checks at compile time that the member sits at the same offset in the struct as on the
// wire, so a layout change fails the build instead of misplacing fields.
#define ORV_FIELD(off, name)                                                    \
    static_assert(offsetof(packageInfo, name) == (off), "offset of " #name);  \
    h.name = c.scalar((off), h.name)
#define ORV_BYTES(off, name)                                                    \
    static_assert(offsetof(packageInfo, name) == (off), "offset of " #name);  \
    c.bytes((off), h.name, sizeof(h.name))

    ORV_FIELD(0, packType);
    ORV_FIELD(1, dataWidth);
    ORV_FIELD(2, packTime1);
    ORV_FIELD(6, packTime2);
    ORV_FIELD(8, numPerRow);
    ORV_FIELD(10, numPerCol);
    ORV_FIELD(12, rowNumPerPack);
    ORV_FIELD(14, rowSerialNum);
    ORV_FIELD(16, packSerialNum);
    ORV_FIELD(18, packNumPerFrame);
    ORV_FIELD(20, frameSerialNum);
    ORV_BYTES(24, reserved24);
    ORV_BYTES(32, deviceName);
    ORV_FIELD(47, workMode);
    ORV_FIELD(48, acousticVelocity);
    ORV_FIELD(52, dataHeight);
    ORV_FIELD(56, maxDist);
    ORV_FIELD(60, distReso);
    ORV_FIELD(64, horAngleReso);
    ORV_FIELD(68, verAngleReso);
    ORV_FIELD(72, longitude);
    ORV_FIELD(76, latitude);
    ORV_FIELD(80, altitude);
    ORV_FIELD(84, status);
    ORV_FIELD(88, yaw);
    ORV_FIELD(92, pitch);
    ORV_FIELD(96, roll);
    ORV_FIELD(100, speed);
    ORV_FIELD(104, direction);
    ORV_FIELD(108, syncModel);
    ORV_FIELD(109, workCycle);
    ORV_FIELD(113, power);
    ORV_FIELD(114, sigModel);
    ORV_FIELD(115, TVGSet);
    ORV_FIELD(116, syncDelay);
    ORV_FIELD(120, windowFunc);
    ORV_FIELD(121, TVGA);
    ORV_FIELD(125, TVGB);
    ORV_FIELD(129, TVGC);
    ORV_FIELD(133, brightness);
    ORV_FIELD(134, dynImprove);
    ORV_FIELD(135, aesaMode);
    ORV_FIELD(136, press);
    ORV_FIELD(140, temp1);
    ORV_FIELD(144, temp2);
    ORV_FIELD(148, utcTime);
    ORV_BYTES(156, reserved156);
    ORV_FIELD(168, gamma);
    ORV_BYTES(172, reserved172);
    ORV_FIELD(176, doaFreq);
    ORV_FIELD(180, doaFregValue);
    ORV_FIELD(184, doa);
    ORV_FIELD(188, doaValue);
    ORV_FIELD(192, trx25DDirectionAngle);
    ORV_BYTES(196, reserved196);
#undef ORV_FIELD
#undef ORV_BYTES
}

} // namespace

packageInfo packageInfo::decode(const void* bytes)
{
    packageInfo h;
    visit(h, Decoder{static_cast<const uint8_t*>(bytes)});
    return h;
}

void packageInfo::encode(void* bytes) const
{
    // visit assigns every member even when encoding, so it works on a copy and this stays const.
    packageInfo copy = *this;
    visit(copy, Encoder{static_cast<uint8_t*>(bytes)});
}

std::string packageInfo::deviceNameText() const
{
    // Stops at the first NUL or at the array's end, so a name that fills the field without a
    // terminator is still read within bounds.
    std::size_t n = 0;
    while (n < sizeof(deviceName) && deviceName[n] != '\0')
        ++n;
    return std::string(deviceName, n);
}

int bytesPerSample(uint8_t dataWidth)
{
    // Bytes per sample for each width code; every other code gives -1, which placePacket treats as
    // unknown.
    switch (dataWidth) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 16: return 2;
    case 17: return 4;
    case 18: return 8;
    case 19: return 16;
    case 48: return 2;
    case 49: return 4;
    case 50: return 8;
    default: return -1;
    }
}

PacketPlacement placePacket(const packageInfo& info)
{
    PacketPlacement p;
    const int b = bytesPerSample(info.dataWidth);
    if (b < 0)
        return p;
    // E.g. 256 samples per row, 2-byte samples and 4 rows per packet give length 2048; packet 3
    // then starts at 6144, and 10 packets make a 20480-byte frame.
    p.length = std::size_t(info.numPerRow) * std::size_t(b) * info.rowNumPerPack;
    p.offset = std::size_t(info.packSerialNum) * p.length;
    p.frameSize = std::size_t(info.packNumPerFrame) * p.length;
    // Valid only if header plus payload fit in one packet and the payload ends inside the frame
    // buffer.
    p.valid = packageInfo::kSize + p.length <= kPacketSize && p.offset + p.length <= kFrameBufferSize;
    return p;
}

uint32_t frameRows(const packageInfo& info)
{
    // A nonzero dataHeight is taken as the row count; otherwise it is packets per frame times rows
    // per packet.
    if (info.dataHeight != 0)
        return info.dataHeight;
    return uint32_t(info.packNumPerFrame) * info.rowNumPerPack;
}

double openingAngle(const packageInfo& info)
{
    // Values below 3 are read as a per-beam step and multiplied by numPerRow, e.g. 0.5 with 256
    // gives 128; larger values are taken as the whole opening.
    const double a = info.horAngleReso;
    return a < 3.0 ? a * info.numPerRow : a;
}

} // namespace VoDovuzidEVE
