#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "ZeroedBuffer.h"

// The last frames of one packet type, for showing each frame as their mean
// (truncated). A change of type starts the list over.
class FrameMixer
{
public:
    // Before each frame: its packet type and the number of frames to mix.
    void update(int packType, int count);
    // Ahead of a frame of this type (on its first packet): makes the buffers
    // update() will add for it and brings in their first `length` bytes, which
    // would otherwise fault on the frame's way, hundreds of pages on a
    // virtual machine. They wait aside: what the mixer shows does not change.
    void prepare(int packType, int count, std::size_t length);
    // Adds `count` buffers for the packet type.
    void f_addMixBuffer(int count, int packType);
    // Keeps `pixels` in the list and replaces them by the mean of the list;
    // false when there is nothing to mix with.
    bool f_mixImgColor(uint8_t* pixels, std::size_t length);

private:
    std::deque<ZeroedBuffer<uint8_t>> m_mixList;
    std::deque<ZeroedBuffer<uint8_t>> m_spare; // made by prepare(), zeroed
    std::size_t m_mixIndex = 0;
    int m_mixType = 0;
    int m_count = 2;
};
