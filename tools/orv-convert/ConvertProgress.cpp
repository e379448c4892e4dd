/*
 * Writes the progress of one file at a time to a stream: begin resets the name, total and clock,
 * update redraws the bar in place on a terminal, and succeeded or failed close the file with one
 * line built by line.
 */
#include "ConvertProgress.h"

#include <QFileInfo>

#include <algorithm>

ConvertProgress::ConvertProgress(std::FILE* out, bool terminal, bool quiet)
    : m_out(out), m_terminal(terminal), m_quiet(quiet)
{
}

void ConvertProgress::begin(const QString& name, uint64_t totalBytes)
{
    m_name = QFileInfo(name).fileName();
    m_total = totalBytes;
    m_done = 0;
    m_lastDraw = -1;
    m_clock.start();
    update(0);
}

QString ConvertProgress::line(uint64_t doneBytes) const
{
    // The fraction is clamped to 1, a zero total counts as done, and the elapsed time is at least
    // 1 ms. Example: 50 MB of 200 MB after 10 s gives 25%, 5.0 MB/s, 6 of 24 marks and 150 MB at 5
    // MB/s, shown as "0:30 left".
    const double fraction = m_total ? std::min(1.0, double(doneBytes) / double(m_total)) : 1.0;
    const double seconds = std::max(m_clock.elapsed(), qint64(1)) / 1000.0;
    const double rate = double(doneBytes) / seconds / 1e6;
    QString text = QStringLiteral("%1 %2%  %3 MB/s")
                       .arg(m_name)
                       .arg(int(fraction * 100), 3)
                       .arg(rate, 0, 'f', 1);
    if (m_terminal) {
        const int width = 24;
        const int filled = int(fraction * width);
        text.replace(m_name.size(), 0,
                     QStringLiteral(" [") + QString(filled, QLatin1Char('#')) +
                         QString(width - filled, QLatin1Char('.')) + QStringLiteral("]"));
        if (rate > 0 && fraction < 1) {
            const qint64 left = qint64(double(m_total - doneBytes) / (rate * 1e6));
            text += QStringLiteral("  %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
        }
    } else {
        text += QStringLiteral(", %1 MB in %2 s").arg(double(doneBytes) / 1e6, 0, 'f', 1).arg(seconds, 0, 'f', 1);
    }
    return text;
}

void ConvertProgress::update(uint64_t doneBytes)
{
    m_done = doneBytes;
    if (m_quiet || !m_terminal)
        return;
    const qint64 now = m_clock.elapsed();
    // Redrawn at most every 100 ms; begin sets m_lastDraw to -1 so a file's first update always
    // draws.
    if (m_lastDraw >= 0 && now - m_lastDraw < 100)
        return;
    m_lastDraw = now;
    // "\r\033[K" returns to column 0 and erases the line, so the bar is redrawn in place.
    std::fprintf(m_out, "\r\033[K%s", line(doneBytes).toLocal8Bit().constData());
    std::fflush(m_out);
    m_barShown = true;
}

void ConvertProgress::clearBar()
{
    if (m_barShown)
        std::fprintf(m_out, "\r\033[K");
    m_barShown = false;
}

void ConvertProgress::succeeded(const QString& result)
{
    if (m_quiet)
        return;
    clearBar();
    // Uses m_total so the final line reads 100% with the rate over the whole file.
    std::fprintf(m_out, "%s -> %s\n", line(m_total).toLocal8Bit().constData(), result.toLocal8Bit().constData());
    std::fflush(m_out);
}

void ConvertProgress::failed(const QString& file, const QString& reason)
{
    // Not checked against quiet: failures always print.
    clearBar();
    std::fprintf(m_out, "orv-convert: %s: %s\n", file.toLocal8Bit().constData(), reason.toLocal8Bit().constData());
    std::fflush(m_out);
}
