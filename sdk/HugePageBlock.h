#pragma once
// Not installed: blocks of memory backed by 2 MiB pages where the system
// offers them on request (Linux transparent huge pages in madvise mode), for
// tables and pictures of several megabytes that are filled at once. On
// virtual machines the first touch of each 4 KiB page costs a fault of tens of
// microseconds; a 2 MiB page costs one. Each block is its own mapping and goes
// back to the system when it is unmapped.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace VoDovuzidEVE {
namespace HugePageBlock {

constexpr std::size_t kPage = std::size_t(2) << 20;
// Below this a block is not worth a mapping of its own: a 2 MiB page would
// hold more memory than it saves faults.
constexpr std::size_t kMinBytes = std::size_t(1) << 20;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr bool kAvailable = true;
#else
constexpr bool kAvailable = false;
#endif

// Whether map(bytes) maps a block of that size (else it leaves it to the heap).
inline bool mapsSize(std::size_t bytes)
{
    return kAvailable && bytes >= kMinBytes;
}

// How a block's last, partial 2 MiB is mapped: as a whole 2 MiB page (one
// fault, up to 2 MiB more resident), or exactly in 4 KiB pages (for blocks
// kept while the station idles, whose resident size counts).
enum class Tail { Whole, Exact };

constexpr std::size_t kSmallPage = 4096;

// The length mapped for a block of `bytes`.
inline std::size_t length(std::size_t bytes, Tail tail)
{
    const std::size_t unit = tail == Tail::Whole ? kPage : kSmallPage;
    return (bytes + unit - 1) / unit * unit;
}

// A zeroed mapping of length(bytes, tail) bytes aligned to kPage, or null
// when !mapsSize(bytes) or no memory could be mapped.
inline void* map(std::size_t bytes, Tail tail)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!mapsSize(bytes))
        return nullptr;
    const std::size_t len = length(bytes, tail);
    const std::size_t span = len + kPage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kPage - 1) & ~uintptr_t(kPage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (start + span > aligned + len)
        munmap(reinterpret_cast<void*>(aligned + len), start + span - (aligned + len));
    void* block = reinterpret_cast<void*>(aligned);
    // Refused or not, the mapping works, 4 KiB page by page.
    madvise(block, len, MADV_HUGEPAGE);
    return block;
#else
    (void)bytes;
    (void)tail;
    return nullptr;
#endif
}

// Gives back a block that map(bytes, tail) returned.
inline void unmap(void* block, std::size_t bytes, Tail tail)
{
#if defined(__linux__)
    munmap(block, length(bytes, tail));
#else
    (void)block;
    (void)bytes;
    (void)tail;
#endif
}

} // namespace HugePageBlock
} // namespace VoDovuzidEVE
