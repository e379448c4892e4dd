/*
 * Declares the program's Qt logging categories and implements OrvRepeatedLog, which folds bursts
 * of one message into summaries. The first occurrence is written at once. Later ones within the
 * window are only counted, keeping the newest text. Once the window has passed, the next log call,
 * flushDue or flushAll writes that text with the count. Every instance sits in a mutex-guarded
 * registry, and g_nextDue holds the earliest window end so flushDue can return without locking. A
 * message handler sends Qt image-decoder warnings through the same mechanism.
 */
#include "OrvLog.h"

Q_LOGGING_CATEGORY(lcIntake, "orv.intake")
Q_LOGGING_CATEGORY(lcFrames, "orv.frames")
Q_LOGGING_CATEGORY(lcImage, "orv.image")
Q_LOGGING_CATEGORY(lcDemod, "orv.demod")
Q_LOGGING_CATEGORY(lcCommand, "orv.command")
Q_LOGGING_CATEGORY(lcDiscovery, "orv.discovery")
Q_LOGGING_CATEGORY(lcState, "orv.state")
Q_LOGGING_CATEGORY(lcSettings, "orv.settings")
Q_LOGGING_CATEGORY(lcRecording, "orv.recording")
Q_LOGGING_CATEGORY(lcPlayback, "orv.playback")
Q_LOGGING_CATEGORY(lcExport, "orv.export")
Q_LOGGING_CATEGORY(lcRemote, "orv.remote")
Q_LOGGING_CATEGORY(lcProjection, "orv.projection")
Q_LOGGING_CATEGORY(lcInterface, "orv.interface")
Q_LOGGING_CATEGORY(lcWeb, "orv.web")

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Every live OrvRepeatedLog, for flushDue. Built before the first instance
// registers, so it outlives them all.
struct RepeatedLogRegistry {
    // The lock order is this registry lock first, then an instance's m_lock; log takes only
    // m_lock.
    std::mutex lock;
    std::vector<OrvRepeatedLog*> logs;
};

RepeatedLogRegistry& registry()
{
    static RepeatedLogRegistry r;
    return r;
}

// Earliest end of an open window, in clock ticks: flushDue does nothing before it.
std::atomic<int64_t> g_nextDue{std::numeric_limits<int64_t>::max()};

} // namespace

OrvRepeatedLog::OrvRepeatedLog(const QLoggingCategory& (*category)(), QtMsgType type, Clock::duration window)
    : m_category(category), m_type(type), m_window(window)
{
    RepeatedLogRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.logs.push_back(this);
}

OrvRepeatedLog::~OrvRepeatedLog()
{
    RepeatedLogRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.logs.erase(std::remove(r.logs.begin(), r.logs.end(), this), r.logs.end());
}

void OrvRepeatedLog::log(const QString& text, Clock::time_point now)
{
    // A disabled category costs no locking and leaves the window as it was.
    if (!m_category().isEnabled(m_type))
        return;
    QString line;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Example with a 1 s window: a message at 0 s is written, and two more at 0.3 and 0.6 s
        // are counted. One at 1.2 s closes the window, writes the newest text with a count of 2,
        // and opens the next window as its first repeat.
        if (m_open && now < m_windowEnd) {
            ++m_repeats;
            m_newest = text;
            return;
        }
        line = closeWindow();
        if (line.isNull()) {
            // Quiet before: this occurrence is written at once.
            line = text;
        } else {
            // The summary of the last second was just written; this one
            // belongs to the next.
            m_repeats = 1;
            m_newest = text;
        }
        m_open = true;
        m_windowEnd = now + m_window;
    }
    // Writing happens after the lock is released. scheduleFlush only lowers g_nextDue, so flushDue
    // will look at this window by its end.
    scheduleFlush(now + m_window);
    write(line);
}

QString OrvRepeatedLog::closeWindow()
{
    // A window without repeats closes silently, and the instance stays quiet until its next log
    // call.
    if (!m_open || m_repeats == 0) {
        m_open = false;
        return QString();
    }
    // The newest text, with the repeat count filled in through arg.
    QString line = m_newest + QStringLiteral("（重复 %1 次）").arg(m_repeats);
    m_repeats = 0;
    m_newest.clear();
    return line;
}

void OrvRepeatedLog::flushDue(Clock::time_point now)
{
    const int64_t ticks = now.time_since_epoch().count();
    // Fast path: a lock-free check against the earliest window end.
    if (ticks < g_nextDue.load(std::memory_order_relaxed))
        return;
    std::vector<std::pair<OrvRepeatedLog*, QString>> lines;
    int64_t next = std::numeric_limits<int64_t>::max();
    {
        RepeatedLogRegistry& r = registry();
        std::lock_guard<std::mutex> registryLock(r.lock);
        // Reset under the registry lock and recomputed below; a log call racing in can only lower
        // it again through scheduleFlush.
        g_nextDue.store(std::numeric_limits<int64_t>::max(), std::memory_order_relaxed);
        for (OrvRepeatedLog* l : r.logs) {
            std::lock_guard<std::mutex> lock(l->m_lock);
            if (!l->m_open)
                continue;
            if (now >= l->m_windowEnd) {
                QString line = l->closeWindow();
                if (line.isNull())
                    continue;
                // A burst may still be going on: its next occurrences are summed again.
                l->m_open = true;
                l->m_windowEnd = now + l->m_window;
                lines.emplace_back(l, std::move(line));
            }
            // Windows that are still open, whether not yet due or reopened above, set the next due
            // time.
            next = std::min<int64_t>(next, l->m_windowEnd.time_since_epoch().count());
        }
        if (next != std::numeric_limits<int64_t>::max())
            scheduleFlush(Clock::time_point(Clock::duration(next)));
        // Written while registered, so no instance goes away in between.
        for (const auto& [l, line] : lines)
            l->write(line);
    }
}

void OrvRepeatedLog::flushAll()
{
    RepeatedLogRegistry& r = registry();
    std::lock_guard<std::mutex> registryLock(r.lock);
    for (OrvRepeatedLog* l : r.logs) {
        QString line;
        {
            std::lock_guard<std::mutex> lock(l->m_lock);
            line = l->closeWindow();
            // Closes every window for good and writes any pending summary, so a later log call
            // writes its next message at once.
            l->m_open = false;
        }
        if (!line.isNull())
            l->write(line);
    }
}

namespace {

QtMessageHandler g_nextHandler = nullptr;

void sumDecoderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Matches any category that starts with qt.gui.imageio, whose 14 characters form the compared
    // prefix; all other messages go on to the handler that was installed before.
    if (context.category && qstrncmp(context.category, "qt.gui.imageio", 14) == 0) {
        ORV_LOG_REPEATED(lcImage, QtWarningMsg, QStringLiteral("图像解码警告：") + message);
        return;
    }
    g_nextHandler(type, context, message);
}

} // namespace

void orvSumImageDecoderWarnings()
{
    // Installs only while no previous handler is known, so repeated calls do not chain this
    // handler onto itself.
    if (!g_nextHandler)
        g_nextHandler = qInstallMessageHandler(sumDecoderWarnings);
}

void OrvRepeatedLog::scheduleFlush(Clock::time_point due)
{
    const int64_t ticks = due.time_since_epoch().count();
    int64_t current = g_nextDue.load(std::memory_order_relaxed);
    // compare_exchange_weak reloads current on failure; the loop ends once g_nextDue is already at
    // or before ticks.
    while (ticks < current && !g_nextDue.compare_exchange_weak(current, ticks, std::memory_order_relaxed)) {
    }
}

void OrvRepeatedLog::write(const QString& text) const
{
    const QLoggingCategory& category = m_category();
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    // Any type other than warning, info or critical is written as debug.
    switch (m_type) {
    case QtWarningMsg:
        logger.warning(category).noquote() << text;
        break;
    case QtInfoMsg:
        logger.info(category).noquote() << text;
        break;
    case QtCriticalMsg:
        logger.critical(category).noquote() << text;
        break;
    default:
        logger.debug(category).noquote() << text;
        break;
    }
}
