#pragma once
// Log categories of the station, one per area, so an operator or a test can
// select them with QT_LOGGING_RULES (e.g. "orv.intake.debug=false").
// Every log line of the station goes through one of these.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIntake)      // orv.intake: UDP data receiver, packet ring
Q_DECLARE_LOGGING_CATEGORY(lcFrames)      // orv.frames: frame assembly and dispatch
Q_DECLARE_LOGGING_CATEGORY(lcImage)       // orv.image: image pipeline, overlays, screenshots of frames
Q_DECLARE_LOGGING_CATEGORY(lcDemod)       // orv.demod: demodulation and direction-of-arrival frames
Q_DECLARE_LOGGING_CATEGORY(lcCommand)     // orv.command: command façade, command link, late replies
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)   // orv.discovery: device search and connection
Q_DECLARE_LOGGING_CATEGORY(lcState)       // orv.state: state model
Q_DECLARE_LOGGING_CATEGORY(lcSettings)    // orv.settings: ini files, language
Q_DECLARE_LOGGING_CATEGORY(lcRecording)   // orv.recording: recorder
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)    // orv.playback: playback reader
Q_DECLARE_LOGGING_CATEGORY(lcExport)      // orv.export: EVD and MP4 exports, window video, screenshots
Q_DECLARE_LOGGING_CATEGORY(lcRemote)      // orv.remote: UDP remote start/stop
Q_DECLARE_LOGGING_CATEGORY(lcProjection)  // orv.projection: second screen
Q_DECLARE_LOGGING_CATEGORY(lcInterface)   // orv.interface: start-up, main window, QML side
Q_DECLARE_LOGGING_CATEGORY(lcWeb)         // orv.web: browser view (HTTP, WebSocket, frame encoding)

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

// A log line that outside input can repeat at packet rate (malformed
// datagrams, damaged frames). The first occurrence is written at once;
// further occurrences within the following second are summed into one line,
// the newest text followed by "（重复 N 次）", written when the second is over:
// by the next occurrence or by flushDue(). Under a steady flood that is one
// line a second; after a quiet second the next occurrence is written at once
// again. Thread-safe; one instance per log statement, usually a
// function-local static:
//
//     static OrvRepeatedLog damaged(lcFrames);
//     damaged(QStringLiteral("...") + QString::number(n));
//
// Worker loops call OrvRepeatedLog::flushDue() once per pass, so that the
// count of a burst that has ended is written too; it costs one clock read and
// one atomic load while nothing is due.
class OrvRepeatedLog;

// Qt's image decoders (libjpeg and libpng behind QImage) warn once per
// damaged picture, in categories the station does not own ("qt.gui.imageio*").
// Installed once at start-up, before any frame is decoded, this sums them like
// one OrvRepeatedLog in orv.image ("图像解码警告：" and the newest text); every
// other message goes on to the handler installed before.
void orvSumImageDecoderWarnings();

// The usual form: one summing log per statement.
//     ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("...") + QString::number(n));
#define ORV_LOG_REPEATED(category, type, text)                                                                      \
    do {                                                                                                            \
        static OrvRepeatedLog orvRepeatedLog_(category, type);                                                      \
        orvRepeatedLog_(text);                                                                                      \
    } while (false)

class OrvRepeatedLog
{
public:
    using Clock = std::chrono::steady_clock;

    explicit OrvRepeatedLog(const QLoggingCategory& (*category)(), QtMsgType type = QtDebugMsg,
                            Clock::duration window = std::chrono::seconds(1));
    ~OrvRepeatedLog();
    OrvRepeatedLog(const OrvRepeatedLog&) = delete;
    OrvRepeatedLog& operator=(const OrvRepeatedLog&) = delete;

    void operator()(const QString& text) { log(text, Clock::now()); }
    void log(const QString& text, Clock::time_point now);

    // Writes the summed lines of every instance whose second is over.
    static void flushDue() { flushDue(Clock::now()); }
    static void flushDue(Clock::time_point now);
    // Writes every pending sum now and ends every window, so that the next
    // occurrence of each message is written at once: at the end of a run,
    // so that the last second is not lost, and between tests.
    static void flushAll();

private:
    // Under m_lock: the line to write for a window that ended, or a null string.
    QString closeWindow();
    void write(const QString& text) const;
    static void scheduleFlush(Clock::time_point due);

    const QLoggingCategory& (*m_category)();
    const QtMsgType m_type;
    const Clock::duration m_window;
    std::mutex m_lock;
    bool m_open = false;           // a window runs until m_windowEnd
    Clock::time_point m_windowEnd;
    uint64_t m_repeats = 0;        // occurrences in this window not written yet
    QString m_newest;
};
