/*
 * Produces hostile datagrams from a seeded Mersenne Twister, so one seed always yields the same
 * sequence. next() draws a kind on each call and hands off to a builder. Most builders fill header
 * fields from anyU32, countU16 and oddFloat, which favour boundary values. The PNG and JPEG files
 * are encoded once at construction. brokenCompressedPacket keeps a damaged copy and a packet
 * cursor across calls, so the compressed packets it emits are slices of one frame until that frame
 * runs out.
 */
#include "MalformedFlood.h"

#include <packageInfo.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using VoDovuzidEVE::kFrameSlots;
using VoDovuzidEVE::kPacketSize;
using VoDovuzidEVE::PacketType;
using VoDovuzidEVE::packageInfo;

namespace {

// A deterministic gradient, so every run encodes the same image file.
QByteArray encoded(const char* format)
{
    QImage image(96, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = uint8_t((x * 5 + y * 3) & 0xff);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

MalformedFlood::MalformedFlood(uint32_t seed)
    : m_rng(seed), m_png(encoded("PNG")), m_jpeg(encoded("JPEG"))
{
}

uint32_t MalformedFlood::anyU32()
{
    static const uint32_t extremes[] = {0, 1, 2, 255, 256, 65535, 65536, 0x7fffffffu, 0xffffffffu};
    // One draw in three picks a boundary value; the rest return a raw random word. Each m_rng()
    // call advances the generator.
    if (m_rng() % 3 == 0)
        return extremes[m_rng() % std::size(extremes)];
    return m_rng();
}

uint16_t MalformedFlood::countU16()
{
    static const uint16_t extremes[] = {0, 1, 2, 3, 255, 4096, kFrameSlots, kFrameSlots + 1, 32768, 65535};
    // Half the draws pick a boundary count, including kFrameSlots and one past it.
    if (m_rng() % 2 == 0)
        return extremes[m_rng() % std::size(extremes)];
    return uint16_t(m_rng());
}

float MalformedFlood::oddFloat()
{
    static const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 0.f, -0.f, -1.f, 1e30f, -1e30f, 1e-30f,
                                std::numeric_limits<float>::denorm_min(), 0.5f, 2.99f, 3.f, 180.f, 180.01f, 360.f,
                                720.f, 65535.f};
    // One in four returns arbitrary bits, which may themselves be NaN, infinite or denormal. The
    // others come from the table.
    if (m_rng() % 4 == 0) {
        const uint32_t bits = m_rng();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    return odd[m_rng() % std::size(odd)];
}

uint8_t MalformedFlood::dataWidthCode()
{
    // The eleven known codes and a few unknown ones.
    static const uint8_t codes[] = {0, 1, 2, 3, 16, 17, 18, 19, 48, 49, 50, 4, 20, 255};
    return codes[m_rng() % std::size(codes)];
}

std::size_t MalformedFlood::next(uint8_t* out)
{
    // The split per 100 draws is 35 random header, 15 poisoned beam, 15 broken compressed, 7
    // empty, 14 cut-short header and 14 over-long.
    const uint32_t kind = m_rng() % 100;
    if (kind < 35)
        return randomHeader(out);
    if (kind < 50)
        return poisonedBeamPacket(out);
    if (kind < 65)
        return brokenCompressedPacket(out);
    if (kind < 72)
        return 0;
    // The length is 1..kSize-1, always less than one header.
    if (kind < 86)
        return randomBytes(out, 1 + m_rng() % (packageInfo::kSize - 1)); // header cut short
    // The length is kPacketSize+1 up to exactly kMaxDatagram, which is why out must hold
    // kMaxDatagram bytes.
    return randomBytes(out, kPacketSize + 1 + m_rng() % (kMaxDatagram - kPacketSize)); // longer than a slot
}

std::size_t MalformedFlood::randomBytes(uint8_t* out, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        out[i] = uint8_t(m_rng());
    return length;
}

// Every field random, counts and sizes often at their extremes.
std::size_t MalformedFlood::randomHeader(uint8_t* out)
{
    // The length runs from one header to one full slot inclusive. The whole length is randomised
    // first, so the payload and any header fields not set below stay random.
    const std::size_t length = packageInfo::kSize + m_rng() % (kPacketSize - packageInfo::kSize + 1);
    randomBytes(out, length);
    // Decoding the random bytes gives a header with random fields. The assignments below replace
    // selected ones with boundary-biased values.
    packageInfo h = packageInfo::decode(out);
    // The known types and some that are not.
    static const uint8_t types[] = {PacketType::BeamData, PacketType::Demodulation, PacketType::SectorRaw,
                                    PacketType::SectorPng,  PacketType::SectorJpeg,   PacketType::Doa,
                                    PacketType::Doa + 1,    PacketType::Doa + 2,      200, 255};
    h.packType = types[m_rng() % std::size(types)];
    h.dataWidth = dataWidthCode();
    h.numPerRow = countU16();
    h.numPerCol = countU16();
    h.rowNumPerPack = countU16();
    h.packSerialNum = countU16();
    h.packNumPerFrame = countU16();
    h.frameSerialNum = anyU32();
    h.dataHeight = anyU32();
    h.maxDist = oddFloat();
    h.distReso = oddFloat();
    h.horAngleReso = oddFloat();
    h.verAngleReso = oddFloat();
    h.gamma = oddFloat();
    h.workCycle = oddFloat();
    h.acousticVelocity = oddFloat();
    h.doaFreq = oddFloat();
    h.doa = oddFloat();
    // Re-encoding writes the chosen fields back over the random header bytes, leaving the payload
    // after it untouched.
    h.encode(out);
    return length;
}

// A beam-data packet whose sizes fit, so that it reaches image formation,
// but whose range, resolution, angle and row count are nonsense.
std::size_t MalformedFlood::poisonedBeamPacket(uint8_t* out)
{
    packageInfo h;
    h.packType = m_rng() % 4 == 0 ? PacketType::SectorRaw : PacketType::BeamData;
    h.dataWidth = m_rng() % 2;
    // Data width 0 means one byte per sample and 1 means two, matching the sizes computed here.
    const std::size_t bytes = h.dataWidth == 0 ? 1 : 2;
    h.numPerRow = uint16_t(1 + m_rng() % 1024);
    const std::size_t rowBytes = h.numPerRow * bytes;
    // As many whole rows as fit after the header, but at least one. If a single row is larger than
    // the slot, one row is still claimed.
    h.rowNumPerPack = uint16_t(std::max<std::size_t>(1, (kPacketSize - packageInfo::kSize) / rowBytes));
    h.packNumPerFrame = uint16_t(1 + m_rng() % 8);
    // The serial stays below packNumPerFrame, so this header's own index and count agree.
    h.packSerialNum = uint16_t(m_rng() % h.packNumPerFrame);
    h.frameSerialNum = m_rng();
    static const uint32_t heights[] = {0, 1, 2, 100, 2000, 65535, 0xffffffffu};
    h.dataHeight = heights[m_rng() % std::size(heights)];
    h.maxDist = oddFloat();
    h.distReso = oddFloat();
    h.horAngleReso = oddFloat();
    h.gamma = oddFloat();
    h.encode(out);
    // The payload is capped at what the slot holds after the header, so one oversized row is sent
    // cut short.
    const std::size_t payload = std::min(kPacketSize - packageInfo::kSize, rowBytes * h.rowNumPerPack);
    randomBytes(out + packageInfo::kSize, payload);
    return packageInfo::kSize + payload;
}

// The packets of a PNG or JPEG frame whose file has flipped or missing
// bytes, whose length field lies, and whose avoidance block announces far
// more targets than it carries.
std::size_t MalformedFlood::brokenCompressedPacket(uint8_t* out)
{
    constexpr uint16_t kSlice = 1000;
    // A new damaged file is built only after the previous one is fully sent. Both counters start
    // at 0, so the first call builds one.
    if (m_filePacket >= m_filePackets) {
        m_fileType = m_rng() % 2 ? PacketType::SectorPng : PacketType::SectorJpeg;
        m_file = m_fileType == PacketType::SectorPng ? m_png : m_jpeg;
        // Damage 0 truncates the image (possibly to nothing), 1 overwrites 1..20 random bytes, and
        // 2 leaves it intact. The avoidance block is appended in every case.
        const uint32_t damage = m_rng() % 3;
        if (damage == 0)
            m_file.truncate(int(m_rng() % uint32_t(m_file.size())));
        for (uint32_t flips = damage == 1 ? 1 + m_rng() % 20 : 0; flips > 0; --flips)
            m_file[int(m_rng() % uint32_t(m_file.size()))] = char(m_rng());
        static const uint32_t claims[] = {0, 1, 0xffffffffu, uint32_t(VoDovuzidEVE::kFrameBufferSize)};
        // Half the time the length field tells the truth about the image bytes, measured before
        // the block is appended. Otherwise it takes one of the fixed claims.
        m_fileClaim = m_rng() % 2 ? uint32_t(m_file.size()) : claims[m_rng() % std::size(claims)];
        // The avoidance block: one byte, a count of 65535, and two targets.
        QByteArray block(3 + 2 * 9, '\0');
        block[1] = char(0xff);
        block[2] = char(0xff);
        for (int i = 3; i < block.size(); ++i)
            block[i] = char(m_rng());
        m_file += block;
        // The file is split into 1000-byte slices, rounding up. For example, 2500 bytes give 3
        // packets, the last carrying 500.
        m_filePackets = uint16_t((m_file.size() + kSlice - 1) / kSlice);
        m_filePacket = 0;
        m_fileFrame = m_rng();
    }
    packageInfo h;
    h.packType = m_fileType;
    h.dataWidth = 0;
    h.numPerRow = kSlice;
    h.rowNumPerPack = 1;
    h.packSerialNum = m_filePacket;
    h.packNumPerFrame = m_filePackets;
    h.frameSerialNum = m_fileFrame;
    h.dataHeight = m_fileClaim;
    h.maxDist = oddFloat();
    h.horAngleReso = oddFloat();
    h.encode(out);
    // The packet index times the slice size locates this packet's bytes, and min() shortens the
    // final slice.
    const int offset = m_filePacket * kSlice;
    const std::size_t n = std::size_t(std::min<int>(kSlice, int(m_file.size()) - offset));
    std::memcpy(out + packageInfo::kSize, m_file.constData() + offset, n);
    ++m_filePacket;
    return packageInfo::kSize + n;
}
