#pragma once

#include <QHostAddress>
#include <QObject>

#include "RemoteCommand.h"

// Sends the start/stop command that lets several stations start and stop
// together: one 5-byte datagram ("CMD", kind 4, 1 = start, 0 = stop) to the
// limited broadcast address, port 9003, where every station's
// UdpCommandReceiver listens. It uses the platform's datagram socket, so that
// it sends from the interface thread without an event loop of its own.
class UdpCommandSender : public QObject
{
    Q_OBJECT
public:
    explicit UdpCommandSender(QObject* parent = nullptr);
    // Another target, for a unicast peer or a test on loopback.
    UdpCommandSender(const QHostAddress& target, quint16 port, QObject* parent = nullptr);
    ~UdpCommandSender() override;

    // true when the datagram was handed to the network.
    Q_INVOKABLE bool sendStartStop(bool start);

    // Senders that hold the platform's socket library (Windows needs it
    // started once per process and released by the last user).
    static int socketLibraryUseCount();

private:
    bool m_libraryHeld = false;
    qintptr m_socket = -1;
    QHostAddress m_target;
    quint16 m_port = RemoteCommand::kPort;
};
