/*
 * Turns the avoidance block into text. A little-endian 16-bit count sits at byte 1, and 9-byte
 * targets start at byte 3, each two little-endian floats and a strength byte. The count is cut to
 * the targets that fit in the available bytes.
 */
#include "AvoidCollision.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>
#include "OrvLog.h"

namespace {

constexpr std::size_t kCountOffset = 1;
constexpr std::size_t kTargetsOffset = 3;
constexpr std::size_t kTargetSize = 9;

float readReal(const char* bytes)
{
    // Reads the 32-bit pattern little-endian and reinterprets it through memcpy, so host byte
    // order and alignment do not matter.
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

AvoidCollision::AvoidCollision(QObject* parent) : QObject(parent) {}

QString AvoidCollision::fGetTargetMsgs(const char* block, std::size_t available) const
{
    if (block == nullptr || available < kTargetsOffset)
        return {};
    const std::size_t announced = qFromLittleEndian<quint16>(block + kCountOffset);
    // Example: 25 available bytes leave 22 after the header, so 2 whole targets are read even if
    // the block announces 5.
    const std::size_t fitting = (available - kTargetsOffset) / kTargetSize;
    std::size_t count = announced;
    if (announced > fitting) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("避碰目标数据不完整，目标数：%1 可读：%2").arg(announced).arg(fitting));
        count = fitting;
    }

    QString text;
    text.reserve(static_cast<qsizetype>(count * 24));
    for (std::size_t k = 0; k < count; ++k) {
        const char* target = block + kTargetsOffset + kTargetSize * k;
        if (k > 0)
            text += QLatin1Char(';');
        text += QString::number(readReal(target), 'f', 2);
        text += QLatin1Char(',');
        text += QString::number(readReal(target + 4), 'f', 2);
        text += QLatin1Char(',');
        text += QString::number(static_cast<uchar>(target[8]));
    }
    return text;
}
