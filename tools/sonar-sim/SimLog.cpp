/*
 * Serialises lines from concurrent simLog calls under one mutex and flushes each, so their output
 * does not mix.
 */
#include "SimLog.h"

#include <cstdio>
#include <mutex>

void simLog(const QString& line)
{
    static std::mutex m;
    const QByteArray utf8 = line.toUtf8();
    std::lock_guard<std::mutex> lock(m);
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
