#include "PacketRing.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
// The ring's memory, in whole huge pages.
constexpr std::size_t kMappedBytes =
    (PacketRing::kSlotCount * PacketRing::kSlotSize + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;

} // namespace

// Anonymous memory is zeroed lazily by the kernel: the 70 MB ring costs
// memory only as slots are first written. It starts on a huge-page boundary
// and asks for transparent huge pages (granted where the system offers them
// on request): the copies into and out of the ring, the recorder's writes
// straight from it among them, then walk 34 pages instead of 17 000, which
// takes about a tenth off the cost of such a write.
PacketRing::PacketRing()
{
    const std::size_t reserved = kMappedBytes + kHugePageBytes;
    void* p = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (aligned > start)
        ::munmap(p, aligned - start);
    const std::uintptr_t end = aligned + kMappedBytes;
    if (start + reserved > end)
        ::munmap(reinterpret_cast<void*>(end), start + reserved - end);
    uint8_t* ring = reinterpret_cast<uint8_t*>(aligned);
    ::madvise(ring, kMappedBytes, MADV_HUGEPAGE); // advice: ordinary pages otherwise
    m_storage.reset(ring);
}

void PacketRing::UnmapDeleter::operator()(uint8_t* p) const
{
    ::munmap(p, kMappedBytes);
}

void PacketRing::commitMemory()
{
    std::lock_guard<std::mutex> display(m_displayLock);
    std::lock_guard<std::mutex> record(m_recordLock);
    std::memset(m_storage.get(), 0, kSlotCount * kSlotSize);
}

void PacketRing::push(const uint8_t* data, std::size_t length)
{
    const std::size_t n = length < kSlotSize ? length : kSlotSize;
    bool recordReady;
    {
        std::lock_guard<std::mutex> display(m_displayLock);
        std::lock_guard<std::mutex> record(m_recordLock);
        uint8_t* dst = slot(m_write);
        std::memcpy(dst, data, n);
        if (n < kSlotSize)
            std::memset(dst + n, 0, kSlotSize - n);
        m_write = next(m_write);
        // A reader with a whole ring unread had its oldest packet in the slot just
        // written: it moves on to the next oldest, which is at the write cursor.
        if (m_displayPending.load(std::memory_order_relaxed) == int(kSlotCount)) {
            m_display = m_write;
            m_displayLost.fetch_add(1, std::memory_order_relaxed);
        } else {
            m_displayPending.fetch_add(1, std::memory_order_relaxed);
        }
        if (m_recordPending == kSlotCount) {
            m_record = m_write;
            ++m_recordPosition;
            m_recordLost.fetch_add(1, std::memory_order_relaxed);
        } else {
            ++m_recordPending;
        }
        recordReady = m_recordPending >= m_recordWakeLevel;
        m_recordReady.store(recordReady, std::memory_order_relaxed);
    }
    // After the locks are released: a woken reader does not wait for them.
    m_displayWake.notify();
    if (recordReady)
        m_recordWake.notify();
}

bool PacketRing::waitDisplayData(std::chrono::milliseconds max)
{
    return m_displayWake.waitFor(max, [this] { return displayHasData(); });
}

bool PacketRing::waitRecordData(std::chrono::milliseconds max, std::size_t atLeast)
{
    {
        std::lock_guard<std::mutex> record(m_recordLock);
        m_recordWakeLevel = atLeast > 0 ? atLeast : 1;
        m_recordReady.store(m_recordPending >= m_recordWakeLevel, std::memory_order_relaxed);
    }
    return m_recordWake.waitFor(max, [this] { return m_recordReady.load(std::memory_order_relaxed); });
}

bool PacketRing::displayHasData() const
{
    return m_displayPending.load(std::memory_order_relaxed) > 0;
}

void PacketRing::displayTake(uint8_t* out)
{
    std::lock_guard<std::mutex> display(m_displayLock);
    std::memcpy(out, slot(m_display), kSlotSize);
    m_display = next(m_display);
    m_displayPending.fetch_sub(1, std::memory_order_relaxed);
}

bool PacketRing::recordHasData() const
{
    std::lock_guard<std::mutex> record(m_recordLock);
    return m_recordPending > 0;
}

void PacketRing::recordTake(uint8_t* out)
{
    std::lock_guard<std::mutex> record(m_recordLock);
    std::memcpy(out, slot(m_record), kSlotSize);
    m_record = next(m_record);
    ++m_recordPosition;
    --m_recordPending;
    m_recordReady.store(m_recordPending >= m_recordWakeLevel, std::memory_order_relaxed);
}

std::size_t PacketRing::recordPending() const
{
    std::lock_guard<std::mutex> record(m_recordLock);
    return m_recordPending;
}

std::size_t PacketRing::recordRelease(const RecordRun& run)
{
    std::lock_guard<std::mutex> record(m_recordLock);
    // The writer moves the cursor only over slots it overwrites, oldest first.
    const uint64_t passed = m_recordPosition - run.first;
    if (passed > 0)
        return passed < run.count ? std::size_t(passed) : run.count;
    m_record = (m_record + run.count) % kSlotCount;
    m_recordPosition += run.count;
    m_recordPending -= run.count;
    m_recordReady.store(m_recordPending >= m_recordWakeLevel, std::memory_order_relaxed);
    return 0;
}

void PacketRing::recordResync()
{
    std::lock_guard<std::mutex> record(m_recordLock);
    m_record = m_write;
    m_recordPosition += m_recordPending;
    m_recordPending = 0;
    m_recordReady.store(false, std::memory_order_relaxed);
    m_recordLost.store(0, std::memory_order_relaxed);
}
