/*
 * Allocates pictures and byte blocks through HugePageBlock::map, falling back to the ordinary heap
 * when map returns null. Each mapped picture carries an ImageBlock that its cleanup callback uses
 * to unmap it. view lays a picture over another picture's memory and keeps a copy of it alive, and
 * reshaped does so for a picture nobody else holds. Buffer owns either a mapped or a heap block
 * and frees it by the kind it remembers.
 */
#include "LargePages.h"

#include <cstdlib>
#include <new>

#include "HugePageBlock.h"

namespace Block = VoDovuzidEVE::HugePageBlock;

namespace {

Block::Tail tailOf(LargePages::Use use)
{
    // Kept blocks end exactly at their size; scratch blocks take the whole last page.
    return use == LargePages::Use::Kept ? Block::Tail::Exact : Block::Tail::Whole;
}

struct ImageBlock {
    void* block;
    std::size_t bytes;
    Block::Tail tail;
};

void freeImageBlock(void* info)
{
    auto* b = static_cast<ImageBlock*>(info);
    Block::unmap(b->block, b->bytes, b->tail);
    delete b;
}

// As QImage aligns its lines: to 32 bits.
qsizetype bytesPerLineOf(int width, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Width 3 at 24 bits: 72 bits round up to 96, so 12 bytes.
    return ((qsizetype(width) * depth + 31) / 32) * 4;
}

void releaseLender(void* info)
{
    delete static_cast<QImage*>(info);
}

} // namespace

namespace LargePages {

QImage image(int width, int height, QImage::Format format, Use use)
{
    // A non-positive size gets Qt's own constructor.
    if (width <= 0 || height <= 0)
        return QImage(width, height, format);
    const qsizetype bytesPerLine = bytesPerLineOf(width, format);
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(height);
    void* block = Block::map(bytes, tailOf(use));
    if (!block)
        return QImage(width, height, format);
    // The record repeats the size and tail used for mapping, so the unmap matches it.
    return QImage(static_cast<uchar*>(block), width, height, bytesPerLine, format, freeImageBlock,
                  new ImageBlock{block, bytes, tailOf(use)});
}

QImage view(const QImage& memory, int width, int height, QImage::Format format)
{
    const qsizetype bytesPerLine = bytesPerLineOf(width, format);
    // Null when the lender's memory is smaller than the requested picture.
    if (width <= 0 || height <= 0 || memory.isNull() || memory.sizeInBytes() < bytesPerLine * height)
        return QImage();
    // constBits: the memory is written through the view, never copied.
    uchar* bits = const_cast<uchar*>(memory.constBits());
    return QImage(bits, width, height, bytesPerLine, format, releaseLender, new QImage(memory));
}

QImage reshaped(QImage&& image, int width, int height, QImage::Format format)
{
    // Only a sole holder may lend its pages.
    if (!image.isDetached())
        return QImage();
    QImage picture = view(image, width, height, format);
    // After this, the view's copy is the only reference to the memory.
    image = QImage();
    return picture;
}

Buffer::Buffer(std::size_t bytes, Use use) : m_size(bytes), m_use(use)
{
    if (void* block = Block::map(bytes, tailOf(use))) {
        m_data = static_cast<uint8_t*>(block);
        m_mapped = true;
        return;
    }
    // Zero bytes still allocate one, so m_data is non-null and is freed.
    m_data = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!m_data)
        throw std::bad_alloc();
}

Buffer::~Buffer()
{
    release();
}

Buffer::Buffer(Buffer&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_mapped(other.m_mapped), m_use(other.m_use)
{
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_mapped = false;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_mapped = other.m_mapped;
        m_use = other.m_use;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_mapped = false;
    }
    return *this;
}

void Buffer::release()
{
    // Moved-from and default buffers hold nothing.
    if (!m_data)
        return;
    if (m_mapped)
        Block::unmap(m_data, m_size, tailOf(m_use));
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

} // namespace LargePages
