#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <cstdio>

// How far a file's conversion is, on standard error: a bar redrawn in place
// (name, percent, MB/s, time left) when it is a terminal, otherwise one line
// per file when it ends. Failures are written even when quiet.
class ConvertProgress
{
public:
    ConvertProgress(std::FILE* out, bool terminal, bool quiet);

    void begin(const QString& name, uint64_t totalBytes);
    void update(uint64_t doneBytes);
    // The file converted; `result` names what was made.
    void succeeded(const QString& result);
    // The file failed: one line naming it and the reason.
    void failed(const QString& file, const QString& reason);

private:
    QString line(uint64_t doneBytes) const;
    void clearBar();

    std::FILE* m_out;
    bool m_terminal;
    bool m_quiet;
    QString m_name;
    uint64_t m_total = 0;
    uint64_t m_done = 0;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
    bool m_barShown = false;
};
