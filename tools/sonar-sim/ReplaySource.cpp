/*
 * Replays a recording through stdio, grouping consecutive slots with the same frame number into
 * one frame. nextFrame reads one slot ahead. The slot that ends a frame is kept in m_next with
 * m_haveNext set, and it becomes the first slot on the next call. The output vector only grows, so
 * it can be reused between calls.
 */
#include "ReplaySource.h"

#include <cstring>

using VoDovuzidEVE::kPacketSize;

namespace {
// The frame serial is a little-endian 32-bit value at bytes 20..23 of the slot header.
uint32_t frameNumber(const uint8_t* slot)
{
    return uint32_t(slot[20]) | uint32_t(slot[21]) << 8 | uint32_t(slot[22]) << 16 | uint32_t(slot[23]) << 24;
}
} // namespace

ReplaySource::~ReplaySource()
{
    if (m_file)
        std::fclose(m_file);
}

bool ReplaySource::open(const std::string& path, bool loop)
{
    m_file = std::fopen(path.c_str(), "rb");
    m_loop = loop;
    m_next.assign(kPacketSize, 0);
    m_haveNext = false;
    return m_file != nullptr;
}

bool ReplaySource::readSlot(uint8_t* dst)
{
    if (std::fread(dst, 1, kPacketSize, m_file) == kPacketSize)
        return true;
    // A trailing partial slot is not a packet.
    if (!m_loop)
        return false;
    // Looping wraps to the start of the file. A file shorter than one slot still fails here, so
    // nextFrame returns 0.
    std::rewind(m_file);
    return std::fread(dst, 1, kPacketSize, m_file) == kPacketSize;
}

int ReplaySource::nextFrame(std::vector<uint8_t>& slots)
{
    if (!m_file)
        return 0;
    if (!m_haveNext && !readSlot(m_next.data()))
        return 0;
    m_haveNext = false;
    const uint32_t frame = frameNumber(m_next.data());
    int n = 0;
    auto append = [&](const uint8_t* slot) {
        if (slots.size() < std::size_t(n + 1) * kPacketSize)
            slots.resize(std::size_t(n + 1) * kPacketSize);
        std::memcpy(slots.data() + std::size_t(n) * kPacketSize, slot, kPacketSize);
        ++n;
    };
    append(m_next.data());
    while (n < kMaxPackets) {
        // The position is taken before the read. If it has not advanced afterwards, readSlot
        // rewound, even when the first frame repeats the same serial.
        const long at = std::ftell(m_file);
        if (!readSlot(m_next.data()))
            break;
        // A rewind of a looping file ends the frame as well.
        if (frameNumber(m_next.data()) != frame || (at > 0 && std::ftell(m_file) <= at)) {
            m_haveNext = true;
            break;
        }
        append(m_next.data());
    }
    return n;
}

std::size_t ReplaySource::datagramLength(const uint8_t* slot)
{
    const VoDovuzidEVE::PacketPlacement p = VoDovuzidEVE::placePacket(VoDovuzidEVE::packageInfo::decode(slot));
    // Headers that placePacket rejects fall back to the full slot size.
    return p.valid ? VoDovuzidEVE::packageInfo::kSize + p.length : kPacketSize;
}
