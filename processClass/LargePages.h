#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

// Pictures and buffers for what a new geometry fills at once (the display
// canvas, its scratch images, the display pictures) in 2 MiB pages
// (HugePageBlock): on virtual machines the first touch of every 4 KiB page
// costs a fault of 10 to 40 us, some 5000 of them for the first frame of a
// stream. Each block is its own mapping, given back to the system with its
// last reference, so nothing of it stays resident afterwards. Small blocks,
// and systems without such pages, use the ordinary heap.
namespace LargePages {

// Kept: a block that may stay while the station idles (the canvas of the
// start-up placeholder, its picture): its last partial 2 MiB takes 4 KiB
// pages, so that it holds no more than its size. Scratch: a whole 2 MiB page.
enum class Use { Scratch, Kept };

// A width x height picture of `format` in such memory; its bytes are not
// initialised.
QImage image(int width, int height, QImage::Format format, Use use);

// A width x height picture of `format` over the memory of `memory` (at
// least that large), which it keeps alive: writing its pixels writes that
// memory, shared or not. Null when `memory` is too small.
QImage view(const QImage& memory, int width, int height, QImage::Format format);

// The same over the memory of a picture of another size that nobody else
// holds, which lends its pages, faulted in already, to the next one. Null
// when `image` is held elsewhere or too small.
QImage reshaped(QImage&& image, int width, int height, QImage::Format format);

// A block of bytes in such memory, zeroed. Move-only.
class Buffer
{
public:
    Buffer() = default;
    Buffer(std::size_t bytes, Use use);
    ~Buffer();
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release();
    uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false; // else from the heap
    Use m_use = Use::Scratch;
};

} // namespace LargePages
