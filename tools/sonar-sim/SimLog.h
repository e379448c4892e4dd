#pragma once

#include <QByteArray>
#include <QString>

// One line on standard output, flushed at once so a parent process sees it
// as it happens.
void simLog(const QString& line);

// Bytes as lower-case hex pairs separated by spaces.
QString hexBytes(const QByteArray& bytes);
