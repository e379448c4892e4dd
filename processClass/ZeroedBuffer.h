#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// A large buffer that starts zeroed and remembers how far it has been written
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
    std::size_t used() const { return m_used; }

    // Records that [0, count) may now hold non-zero values.
    void markUsed(std::size_t count)
    {
        if (count > m_used)
            m_used = count < m_capacity ? count : m_capacity;
    }

    // Same result as zeroing the whole buffer.
    void clearUsed()
    {
        std::memset(m_data.get(), 0, m_used * sizeof(T));
        m_used = 0;
    }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};
