#pragma once

#include <cstddef>
#include <cstdint>

#include "ZeroedBuffer.h"
#include "packageInfo.h"

// Reassembles packets into frames by packet index, double-buffered: one slot is
// being filled while the other holds the last completed frame. A frame
// completes on its last packet by serial number or, when packets were lost,
// on the first packet of another frame.
class FrameAssembler
{
public:
    enum Result { Rejected = -1, Stored = 0, Completed = 1 };

    FrameAssembler();
    FrameAssembler(const FrameAssembler&) = delete;
    FrameAssembler& operator=(const FrameAssembler&) = delete;

    // packet: one whole slot of kPacketSize bytes (header and payload).
    int addPacket(const uint8_t* packet);

    // Copies the completed frame's header and payload; payload must hold
    // kFrameBufferSize bytes. Returns the number of payload bytes copied.
    std::size_t takeFrame(VoDovuzidEVE::packageInfo& header, uint8_t* payload) const;

private:
    struct Slot {
        Slot() : payload(VoDovuzidEVE::kFrameBufferSize) {}
        VoDovuzidEVE::packageInfo header;
        ZeroedBuffer<uint8_t> payload;
    };

    void store(const VoDovuzidEVE::packageInfo& header, const uint8_t* packet,
               const VoDovuzidEVE::PacketPlacement& place);
    void switchSlots();

    Slot m_slots[2];
    int m_current = 0;
};
