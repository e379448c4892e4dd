#pragma once

#include <QSize>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Rows of 24-bit pixels in the byte order blue, green, red, `stride` bytes
// apart: a video encoder's frame, filled in place by the composer.
struct BgrFrame {
    uchar* bits = nullptr;
    std::size_t stride = 0;
    QSize size;
    // Optional: what the frame's pixels show, as a number of the one who
    // filled it (0: nothing known). A filler that finds its own number there
    // may leave the pixels that do not change between its frames; whoever
    // else writes the frame sets it to 0.
    uint64_t* contents = nullptr;
};
