#include "FrameAssembler.h"

#include <algorithm>
#include <cstring>

using VoDovuzidEVE::packageInfo;
using VoDovuzidEVE::PacketPlacement;

FrameAssembler::FrameAssembler() = default;

int FrameAssembler::addPacket(const uint8_t* packet)
{
    const packageInfo h = packageInfo::decode(packet);
    const PacketPlacement place = VoDovuzidEVE::placePacket(h);
    if (!place.valid)
        return Rejected;

    if (isLate(h))
        return Late;
    const packageInfo& c = m_slots[m_current].header;
    if (c.packNumPerFrame == 0) {
        store(h, packet, place);
        if (h.packNumPerFrame == 1) {
            switchSlots();
            return Completed;
        }
        return Stored;
    }
    // The last packet by serial number closes the frame whatever its frame number.
    if (uint32_t(h.packSerialNum) + 1 == c.packNumPerFrame) {
        store(h, packet, place);
        switchSlots();
        return Completed;
    }
    if (h.frameSerialNum == c.frameSerialNum) {
        store(h, packet, place);
        return Stored;
    }
    // A packet of another frame: the incomplete one is finished as it is and
    // this packet starts the next.
    switchSlots();
    store(h, packet, place);
    return Completed;
}

// A packet with the completed frame's number while another frame is under
// way; or, while none is, one that the completed frame lacked or its last
// packet once more. A head that gives every frame the same number starts the
// next frame with a packet the completed one has and that is not its last, so
// its frames are not taken for late ones. One-packet frames are never late.
bool FrameAssembler::isLate(const packageInfo& h) const
{
    const Slot& done = m_slots[1 - m_current];
    const packageInfo& c = m_slots[m_current].header;
    if (done.packets == 0 || h.frameSerialNum != done.header.frameSerialNum || h.packNumPerFrame <= 1)
        return false;
    if (c.packNumPerFrame != 0)
        return c.frameSerialNum != h.frameSerialNum;
    const bool last = uint32_t(h.packSerialNum) + 1 == h.packNumPerFrame;
    return !done.seen[h.packSerialNum] || last;
}

std::size_t FrameAssembler::completedSize(packageInfo& header) const
{
    const Slot& done = m_slots[1 - m_current];
    header = done.header;
    const int b = VoDovuzidEVE::bytesPerSample(header.dataWidth);
    if (b < 0)
        return 0;
    return std::min<std::size_t>(
        std::size_t(header.packNumPerFrame) * header.rowNumPerPack * header.numPerRow * std::size_t(b),
        VoDovuzidEVE::kFrameBufferSize);
}

std::size_t FrameAssembler::takeFrame(packageInfo& header, uint8_t* payload) const
{
    const std::size_t size = completedSize(header);
    std::memcpy(payload, m_slots[1 - m_current].payload.data(), size);
    return size;
}

std::size_t FrameAssembler::takeFrame(packageInfo& header, ZeroedBuffer<uint8_t>& payload) const
{
    const std::size_t size = completedSize(header);
    const ZeroedBuffer<uint8_t>& src = m_slots[1 - m_current].payload;
    payload.clearUsed();
    const std::size_t begin = std::min(src.usedBegin(), size);
    const std::size_t end = std::min(src.usedEnd(), size);
    std::memcpy(payload.data() + begin, src.data() + begin, end - begin);
    payload.markUsed(begin, end);
    return size;
}

const uint8_t* FrameAssembler::completedFrame(packageInfo& header, std::size_t& length) const
{
    length = completedSize(header);
    return m_slots[1 - m_current].payload.data();
}

void FrameAssembler::store(const packageInfo& header, const uint8_t* packet, const PacketPlacement& place)
{
    Slot& s = m_slots[m_current];
    s.header = header;
    std::memcpy(s.payload.data() + place.offset, packet + packageInfo::kSize, place.length);
    s.payload.markUsed(place.offset, place.offset + place.length);
    if (!s.seen[header.packSerialNum]) {
        s.seen[header.packSerialNum] = true;
        s.seenList.push_back(header.packSerialNum);
        ++s.packets;
    }
}

void FrameAssembler::prefault(std::size_t bytes)
{
    for (Slot& s : m_slots)
        s.payload.prefault(bytes);
}

void FrameAssembler::switchSlots()
{
    m_current = 1 - m_current;
    clear(m_slots[m_current]);
}

void FrameAssembler::reset()
{
    clear(m_slots[0]);
    clear(m_slots[1]);
    m_current = 0;
}

void FrameAssembler::clear(Slot& s)
{
    s.header = packageInfo();
    s.payload.clearUsed();
    s.packets = 0;
    for (uint16_t serial : s.seenList)
        s.seen[serial] = false;
    s.seenList.clear();
}
