#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// A large buffer that starts zeroed and remembers which span has been written
// since it was last cleared, so that clearing costs what was used rather than
// the whole capacity. calloc keeps untouched pages unmapped until first use.
template <typename T>
class ZeroedBuffer
{
public:
    explicit ZeroedBuffer(std::size_t capacity)
        : m_data(static_cast<T*>(std::calloc(capacity, sizeof(T)))), m_capacity(capacity)
    {
        if (!m_data)
            throw std::bad_alloc();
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
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};
