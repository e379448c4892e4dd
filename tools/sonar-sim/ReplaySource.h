#pragma once

#include <packageInfo.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads a recording (".DB": packet slots of kPacketSize bytes, whole frames one after
// the other) frame by frame: a frame is the run of slots that share their
// frameSerialNum.
class ReplaySource {
public:
    ReplaySource() = default;
    ~ReplaySource();
    ReplaySource(const ReplaySource&) = delete;
    ReplaySource& operator=(const ReplaySource&) = delete;

    bool open(const std::string& path, bool loop);

    // Reads the next frame into slots (n x kPacketSize bytes) and returns n; 0 at
    // the end of a recording that does not loop, or when it holds no slot.
    int nextFrame(std::vector<uint8_t>& slots);

    // Bytes of the datagram a slot came from, as far as its header tells.
    static std::size_t datagramLength(const uint8_t* slot);

    // Upper bound on packets taken as one frame.
    static constexpr int kMaxPackets = int(VoDovuzidEVE::kFrameSlots);

private:
    bool readSlot(uint8_t* dst);

    std::FILE* m_file = nullptr;
    bool m_loop = false;
    std::vector<uint8_t> m_next;
    bool m_haveNext = false;
};
