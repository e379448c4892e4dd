#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <memory>
#include <mutex>

#include "WakeSignal.h"
#include "packageInfo.h"

// The one shared ring of fixed-size packet slots between the producers (live
// receiver, playback) and the two independent readers (display, recorder).
// Lossy by design: the writer never waits, and a reader that falls a whole
// ring behind loses its oldest packets. Such a reader is resynchronised on
// the spot: its cursor moves to the oldest packet still held, its pending
// count stays at the ring's size, and the packets it lost are counted for it
// to report (displayTakeLost, recordTakeLost).
class PacketRing
{
public:
    static constexpr std::size_t kSlotSize = VoDovuzidEVE::kPacketSize;
    static constexpr std::size_t kSlotCount = VoDovuzidEVE::kFrameSlots;

    PacketRing();
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // Copies one packet into the next slot (a shorter one is zero-padded to a
    // whole slot). Takes the display lock, then the record lock.
    void push(const uint8_t* data, std::size_t length);

    // Writes every slot once, with zeros, so that the whole ring is resident
    // before traffic starts. Left to the writer's first pass, the page faults
    // (about 17000, and slow on virtual machines) stall the receiver long
    // enough in its first second for the socket buffer to overflow. The
    // application calls it once at start-up, before the first push.
    void commitMemory();

    // True while the display reader has unread packets; a full ring (the
    // cursors coincide after a whole lap) has a whole ring of them.
    bool displayHasData() const;
    // Sleeps until the display reader has unread packets, at most `max`; also
    // ends on the calling worker's wake() or stop(). Returns displayHasData().
    bool waitDisplayData(std::chrono::milliseconds max);
    // Copies the slot at the display cursor into out (kSlotSize bytes) and
    // advances; call only after displayHasData() returned true.
    void displayTake(uint8_t* out);
    // Unread packets of the display reader, at most kSlotCount.
    int displayPending() const { return m_displayPending.load(std::memory_order_relaxed); }
    // Packets the display reader lost to overruns since the previous call;
    // reading restarts the count at 0. Lock-free, cheap enough for every pass.
    uint64_t displayTakeLost() { return m_displayLost.exchange(0, std::memory_order_relaxed); }

    bool recordHasData() const;
    // The same for the record reader. The writer wakes it only once atLeast
    // packets are unread (one wake-up per batch, not per packet); true when
    // that many are unread.
    bool waitRecordData(std::chrono::milliseconds max, std::size_t atLeast = 1);
    void recordTake(uint8_t* out);
    // A new recording starts with the next packet written; nothing counts as
    // lost before it.
    void recordResync();
    // Packets the record reader lost since the previous call because the
    // writer lapped it (a recording that fell a whole ring behind); reading
    // restarts the count at 0. The recorder reads it once per pass and
    // reports what its recording is missing. Lock-free.
    uint64_t recordTakeLost() { return m_recordLost.exchange(0, std::memory_order_relaxed); }

    // Unread packets of the record reader, at most kSlotCount.
    std::size_t recordPending() const;

    // Batch reads for the record reader. In place: a run of unread slots at
    // the record cursor, contiguous in the ring's memory, that stays where it
    // is (and unread) until recordRelease, so that it goes to a file without
    // a copy. The writer still never waits: if it laps the reader meanwhile,
    // it overwrites the run's first slots and counts them lost as usual, and
    // the release says how many.
    struct RecordRun {
        const uint8_t* data = nullptr;
        std::size_t count = 0;
        uint64_t first = 0; // the record cursor's position (slots passed since construction) at the peek
    };
    // At most max unread slots from the record cursor, up to the end of the
    // ring's memory. accept(const uint8_t* slot) sees them in order, under the
    // record lock (so that the writer cannot change the slot meanwhile); the
    // run ends before the first slot it returns false for.
    template <class Accept>
    RecordRun recordPeek(std::size_t max, Accept accept)
    {
        std::lock_guard<std::mutex> record(m_recordLock);
        RecordRun run;
        run.data = slot(m_record);
        run.first = m_recordPosition;
        std::size_t n = m_recordPending < max ? m_recordPending : max;
        if (n > kSlotCount - m_record)
            n = kSlotCount - m_record;
        while (run.count < n && accept(run.data + run.count * kSlotSize))
            ++run.count;
        return run;
    }
    // Takes the run and returns 0, unless the writer overwrote some of its
    // slots since the peek: then it returns how many (counted in
    // recordTakeLost; what was read from them meanwhile may be torn) and
    // takes nothing more, so that the record cursor stays at the oldest slot
    // the writer left and the intact rest of the run is read again.
    std::size_t recordRelease(const RecordRun& run);

    // Copied: takes up to max unread slots into out (kSlotSize bytes each) in
    // one hold of the record lock, ending before the first slot that
    // accept(const uint8_t* slot) returns false for, as recordPeek. Returns
    // how many it took.
    template <class Accept>
    std::size_t recordTakeRun(uint8_t* out, std::size_t max, Accept accept)
    {
        std::lock_guard<std::mutex> record(m_recordLock);
        std::size_t n = 0;
        for (; n < max && m_recordPending > 0 && accept(slot(m_record)); ++n) {
            std::memcpy(out + n * kSlotSize, slot(m_record), kSlotSize);
            m_record = next(m_record);
            ++m_recordPosition;
            --m_recordPending;
        }
        m_recordReady.store(m_recordPending >= m_recordWakeLevel, std::memory_order_relaxed);
        return n;
    }

private:
    uint8_t* slot(std::size_t index) { return m_storage.get() + index * kSlotSize; }
    static std::size_t next(std::size_t index) { return index + 1 == kSlotCount ? 0 : index + 1; }

    struct UnmapDeleter { void operator()(uint8_t* p) const; };
    std::unique_ptr<uint8_t[], UnmapDeleter> m_storage;
    mutable std::mutex m_displayLock;
    mutable std::mutex m_recordLock;
    std::size_t m_write = 0;   // changed only while both locks are held
    std::size_t m_display = 0; // guarded by m_displayLock
    std::size_t m_record = 0;  // guarded by m_recordLock
    std::size_t m_recordPending = 0; // guarded by m_recordLock
    // Slots the record cursor has passed since construction (taken, or
    // overwritten by the writer); guarded by m_recordLock.
    uint64_t m_recordPosition = 0;
    std::atomic<int> m_displayPending{0}; // changed only under m_displayLock
    std::atomic<uint64_t> m_displayLost{0};
    std::atomic<uint64_t> m_recordLost{0};
    // Unread packets from which the writer wakes the record reader; guarded
    // by m_recordLock.
    std::size_t m_recordWakeLevel = 1;
    // m_recordPending >= m_recordWakeLevel, guarded by m_recordLock, mirrored
    // here so that the reader tests it without the lock while it sleeps.
    std::atomic<bool> m_recordReady{false};
    WakeSignal m_displayWake;
    WakeSignal m_recordWake;
};
