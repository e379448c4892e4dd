#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include <QImage>

class QObject;

// Hands pictures from a producing thread (the frame worker) to an object on
// the interface thread without queueing them: at most one picture waits, a
// newer one replaces it (counted as superseded), and one queued call per
// waiting picture tells the receiver to take the newest. While the interface
// thread stands still, memory therefore holds one waiting picture, not every
// picture composed meanwhile.
//
// The receiver (`target`) owns the mailbox through a shared pointer that the
// producer's connection also holds, and calls detach() first thing in its
// destructor: a put() that races with that destruction either posts before
// detach() (Qt discards calls queued to a destroyed object) or sees no target.
class PictureMailbox
{
public:
    // `collect` runs on the target's thread, queued on the target.
    PictureMailbox(QObject* target, std::function<void()> collect);

    // Any thread: the newest picture, replacing one not yet taken.
    void put(const QImage& picture);
    // The target's thread: moves the waiting picture to `out`; false if none waits.
    bool take(QImage* out);
    // The target is going away: put() keeps pictures but calls nobody.
    void detach();

    // Pictures replaced before they were taken, since the mailbox was made.
    uint64_t superseded() const;

private:
    mutable std::mutex m_lock;
    QImage m_picture;
    bool m_waiting = false;
    uint64_t m_superseded = 0;
    QObject* m_target;
    std::function<void()> m_collect;
};
