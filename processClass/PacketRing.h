#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

// The one shared ring of fixed-size packet slots between the producers (live
// receiver, playback) and the two independent readers (display, recorder).
// Lossy by design: the writer never waits, and a reader that falls a whole
// ring behind loses its oldest packets.
class PacketRing
{
public:
    static constexpr std::size_t kSlotSize = 5800;
    static constexpr std::size_t kSlotCount = 12000;

    PacketRing();
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // Copies one packet into the next slot (a shorter one is zero-padded to a
    // whole slot). Takes the display lock, then the record lock.
    void push(const uint8_t* data, std::size_t length);

    bool displayHasData() const;
    // Copies the slot at the display cursor into out (kSlotSize bytes) and
    // advances; call only after displayHasData() returned true.
    void displayTake(uint8_t* out);
    int displayPending() const { return m_displayPending.load(std::memory_order_relaxed); }

    bool recordHasData() const;
    void recordTake(uint8_t* out);
    // A new recording starts with the next packet written.
    void recordResync();

private:
    uint8_t* slot(std::size_t index) { return m_storage.get() + index * kSlotSize; }
    static std::size_t next(std::size_t index) { return index + 1 == kSlotCount ? 0 : index + 1; }

    struct FreeDeleter { void operator()(uint8_t* p) const; };
    std::unique_ptr<uint8_t[], FreeDeleter> m_storage;
    mutable std::mutex m_displayLock;
    mutable std::mutex m_recordLock;
    std::size_t m_write = 0;   // changed only while both locks are held
    std::size_t m_display = 0; // guarded by m_displayLock
    std::size_t m_record = 0;  // guarded by m_recordLock
    std::atomic<int> m_displayPending{0};
};
