#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZeroedBuffer.h"
#include "packageInfo.h"

// Reassembles packets into frames by packet index, double-buffered: one slot is
// being filled while the other holds the last completed frame. A frame
// completes on its last packet by serial number or, when packets were lost,
// on the first packet of another frame. A packet of the frame just completed
// that arrives late (overtaken on the network) or again (repeated) is
// ignored: it would otherwise start a frame of its own, shown almost empty.
class FrameAssembler
{
public:
    // Late: a late or repeated packet of the frame just completed, ignored.
    // Negative like Rejected: nothing was stored, nothing completed.
    enum Result { Late = -2, Rejected = -1, Stored = 0, Completed = 1 };

    FrameAssembler();
    FrameAssembler(const FrameAssembler&) = delete;
    FrameAssembler& operator=(const FrameAssembler&) = delete;

    // packet: one whole slot of kPacketSize bytes (header and payload).
    int addPacket(const uint8_t* packet);

    // Forgets both slots, as a new assembler would start, at the cost of
    // what they were used for rather than their capacity: the next packet
    // starts a frame and none counts as late. For the next stream of
    // packets (another recording) without new slots.
    void reset();

    // Brings in the pages of the first `bytes` of each slot, so that the
    // first frames of a stream, up to that size, do not wait for them.
    void prefault(std::size_t bytes);

    // Copies the completed frame's header and payload; payload must hold
    // kFrameBufferSize bytes. Returns the number of payload bytes copied:
    // the whole frame its header describes, zeros where packets are missing.
    std::size_t takeFrame(VoDovuzidEVE::packageInfo& header, uint8_t* payload) const;
    // The same into a zeroed buffer of at least kFrameBufferSize bytes, at a
    // cost that follows the bytes that arrived rather than the frame size a
    // header claims: only the span the packets wrote is copied, and only the
    // span the previous frame left in `payload` is cleared. Returns the frame
    // size; every byte of it reads as the frame's content.
    std::size_t takeFrame(VoDovuzidEVE::packageInfo& header, ZeroedBuffer<uint8_t>& payload) const;

    // The completed frame where it lies, without a copy: its header into
    // `header`, its payload at the returned pointer, `length` bytes by its
    // header (zeros where packets are missing; nothing past `length` is
    // meaningful, and kReadSlack bytes past it may be read). Valid until the
    // next addPacket.
    const uint8_t* completedFrame(VoDovuzidEVE::packageInfo& header, std::size_t& length) const;
    // Readable bytes past the end of any frame: the sector generator's
    // interpolation may load the sample just after the last row.
    static constexpr std::size_t kReadSlack = 16;

    // Distinct packets stored into the completed frame (a repeated packet
    // counts once). A packet that completed a frame by starting the next one
    // belongs to the next.
    int completedPackets() const { return m_slots[1 - m_current].packets; }

private:
    struct Slot {
        Slot() : payload(VoDovuzidEVE::kFrameBufferSize + kReadSlack), seen(kSerials, false) { seenList.reserve(kSerials); }
        VoDovuzidEVE::packageInfo header;
        ZeroedBuffer<uint8_t> payload;
        int packets = 0;
        // Which packet indices were stored, and the list of them for clearing.
        std::vector<bool> seen;
        std::vector<uint16_t> seenList;
    };
    static constexpr std::size_t kSerials = 65536;

    bool isLate(const VoDovuzidEVE::packageInfo& h) const;

    void store(const VoDovuzidEVE::packageInfo& header, const uint8_t* packet,
               const VoDovuzidEVE::PacketPlacement& place);
    void switchSlots();
    static void clear(Slot& s);
    // Bytes of the completed frame by its header, never more than a buffer holds.
    std::size_t completedSize(VoDovuzidEVE::packageInfo& header) const;

    Slot m_slots[2];
    int m_current = 0;
};
