#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "HugePageBlock.h"

// A large buffer that starts zeroed and remembers which span has been written
// since it was last cleared, so that clearing costs what was used rather than
// the whole capacity. Untouched pages stay unmapped until first use. Buffers
// of a megabyte and more are mappings of their own in 2 MiB pages where the
// system offers them (HugePageBlock): a frame of 2 MB written into a fresh
// buffer then costs a fault or two instead of 500, of tens of microseconds
// each on virtual machines.
template <typename T>
class ZeroedBuffer
{
public:
    explicit ZeroedBuffer(std::size_t capacity) : m_capacity(capacity)
    {
        namespace Block = VoDovuzidEVE::HugePageBlock;
        const std::size_t bytes = capacity * sizeof(T);
        T* data = static_cast<T*>(Block::map(bytes, Block::Tail::Exact));
        const bool mapped = data != nullptr;
        if (!data)
            data = static_cast<T*>(std::calloc(capacity, sizeof(T)));
        if (!data)
            throw std::bad_alloc();
        m_data = std::unique_ptr<T, Free>(data, Free{bytes, mapped});
    }

    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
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

    // Same result as zeroing the whole buffer.
    void clearUsed()
    {
        std::memset(m_data.get() + m_begin, 0, (m_end - m_begin) * sizeof(T));
        m_begin = m_end = 0;
    }

private:
    struct Free {
        std::size_t bytes = 0;
        bool mapped = false;
        void operator()(T* p) const
        {
            if (mapped)
                VoDovuzidEVE::HugePageBlock::unmap(p, bytes, VoDovuzidEVE::HugePageBlock::Tail::Exact);
            else
                std::free(p);
        }
    };
    std::unique_ptr<T, Free> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
