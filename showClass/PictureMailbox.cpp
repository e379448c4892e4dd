#include "PictureMailbox.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

PictureMailbox::PictureMailbox(QObject* target, std::function<void()> collect)
    : m_target(target), m_collect(std::move(collect))
{
}

void PictureMailbox::put(const QImage& picture)
{
    QImage replaced;
    std::lock_guard<std::mutex> lock(m_lock);
    // The replaced picture is released after the lock, by this thread.
    replaced = std::exchange(m_picture, picture);
    if (m_waiting) {
        ++m_superseded;
        return; // the call already queued takes this one
    }
    m_waiting = true;
    // Under the lock: detach() cannot complete while the call is being queued.
    if (m_target)
        QMetaObject::invokeMethod(m_target, m_collect, Qt::QueuedConnection);
}

bool PictureMailbox::take(QImage* out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_waiting)
        return false;
    *out = std::exchange(m_picture, QImage());
    m_waiting = false;
    return true;
}

void PictureMailbox::detach()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_target = nullptr;
}

uint64_t PictureMailbox::superseded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_superseded;
}
