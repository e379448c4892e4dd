#pragma once

#include <cstddef>
#include <cstring>

#include "LargePages.h"

// A large buffer that starts zeroed and remembers which span has been written
// since it was last cleared, so that clearing costs what was used rather than
// the whole capacity. Untouched pages stay unmapped until first use. Buffers
// of a megabyte and more are mappings of their own in 2 MiB pages where the
// system offers them (LargePages): a frame of 2 MB written into a fresh
// buffer then costs a fault or two instead of 500, of tens of microseconds
// each on virtual machines. Kept whole while the station idles, so their
// last partial 2 MiB is not rounded up.
template <typename T>
class ZeroedBuffer
{
public:
    explicit ZeroedBuffer(std::size_t capacity)
        : m_memory(capacity * sizeof(T), LargePages::Use::Kept), m_capacity(capacity)
    {
    }

    T* data() { return reinterpret_cast<T*>(m_memory.data()); }
    const T* data() const { return reinterpret_cast<const T*>(m_memory.data()); }
    std::size_t capacity() const { return m_capacity; }
    // The span [usedBegin, usedEnd) that may hold non-zero values; empty when
    // usedBegin == usedEnd.
    std::size_t usedBegin() const { return m_begin; }
    std::size_t usedEnd() const { return m_end; }

    // Records that [0, count) may now hold non-zero values.
    void markUsed(std::size_t count) { markUsed(0, count); }
    // Records that [begin, end) may now hold non-zero values.
    void markUsed(std::size_t begin, std::size_t end)
    {
        end = end < m_capacity ? end : m_capacity;
        if (begin >= end)
            return;
        if (m_begin == m_end) {
            m_begin = begin;
            m_end = end;
            return;
        }
        m_begin = begin < m_begin ? begin : m_begin;
        m_end = end > m_end ? end : m_end;
    }

    // Brings the pages of the first `count` elements in (they stay zero), so
    // that the first use of the buffer does not wait for them.
    void prefault(std::size_t count)
    {
        count = count < m_capacity ? count : m_capacity;
        std::memset(data(), 0, count * sizeof(T));
    }

    // Same result as zeroing the whole buffer.
    void clearUsed()
    {
        std::memset(data() + m_begin, 0, (m_end - m_begin) * sizeof(T));
        m_begin = m_end = 0;
    }

private:
    LargePages::Buffer m_memory;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
