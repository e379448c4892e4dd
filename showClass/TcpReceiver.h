#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "DeviceSettingStatus.h"

// The command socket handle as it travels in signals and slots.
using TYPE_SOCKET = quint64;

// Sorts the head's answers that come outside a command's acknowledgement:
// compass and pressure results (five bytes) and the version text. It has no
// thread or connection of its own: the command link, the one reader of the
// command socket, hands it every receive it makes between two commands, so
// that a late answer and an acknowledgement are never read by competing
// readers.
class TcpReceiver : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReceiveSize = 4096;

    explicit TcpReceiver(QObject* parent = nullptr);

    // One receive of at most kReceiveSize bytes from the socket, sorted;
    // false when the connection was closed or the receive failed.
    bool readFrom(TYPE_SOCKET socket);
    // Sorts one receive by its length and first bytes.
    void handle(const char* bytes, long length);

signals:
    // The five bytes travel by value: the next receive can never overwrite
    // them before the interface thread has read them.
    void sigTcpRec(QByteArray inMessage);
    void sigVersionInfo(QString inVersionInfo);
    void sigStructInfo(deviceSettingStatus inStatus);
};
