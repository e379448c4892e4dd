#pragma once

#include <QByteArray>
#include <QtGlobal>

// The start/stop command that stations send each other: "CMD", the command
// kind 4 and 1 for start or 0 for stop, to UDP port 9003.
namespace RemoteCommand {

constexpr quint16 kPort = 9003;

// "CMD" and the kind: what every accepted datagram begins with.
inline QByteArray prefix()
{
    return QByteArray("CMD\x04", 4);
}

inline QByteArray datagram(bool start)
{
    return prefix() + char(start ? 1 : 0);
}

} // namespace RemoteCommand
