#pragma once

#include <algorithm>
#include <mutex>

#include <QLatin1String>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "OrvLog.h"

// Collects every log line while alive, from any thread (workers log too),
// optionally of one category only. Repeated-message sums of earlier tests
// are written before, so each test sees its first occurrences.
class LogCapture
{
public:
    explicit LogCapture(const char* category = nullptr)
    {
        OrvRepeatedLog::flushAll();
        {
            std::lock_guard<std::mutex> lock(mutex());
            all().clear();
            filter() = category ? QString::fromLatin1(category) : QString();
        }
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        OrvRepeatedLog::flushAll();
        qInstallMessageHandler(m_previous);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the lines so far.
    static QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return all();
    }
    // The lines so far, which the capture then forgets.
    static QStringList take()
    {
        std::lock_guard<std::mutex> lock(mutex());
        QStringList l = all();
        all().clear();
        return l;
    }
    static void clear() { take(); }
    static bool contains(const QString& text) { return count(text) > 0; }
    // Lines that contain the text.
    static int count(const QString& text)
    {
        const QStringList l = lines();
        return int(std::count_if(l.begin(), l.end(), [&](const QString& line) { return line.contains(text); }));
    }
    // Lines that are exactly the text.
    static int exactly(const QString& line) { return int(lines().count(line)); }
    // Occurrences of a message, counting those a summed line stands for.
    static int occurrences(const QString& text)
    {
        OrvRepeatedLog::flushAll();
        static const QRegularExpression sum(QStringLiteral("（重复 (\\d+) 次）$"));
        int n = 0;
        for (const QString& l : lines()) {
            if (!l.contains(text))
                continue;
            const auto m = sum.match(l);
            n += m.hasMatch() ? m.captured(1).toInt() : 1;
        }
        return n;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& msg)
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (!filter().isEmpty() && filter() != QLatin1String(context.category))
            return;
        all().append(msg);
    }
    static QStringList& all()
    {
        static QStringList lines;
        return lines;
    }
    static QString& filter()
    {
        static QString category;
        return category;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler m_previous = nullptr;
};
