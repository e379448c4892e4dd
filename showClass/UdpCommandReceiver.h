#pragma once

#include <QObject>

class QUdpSocket;

// Listens for the start/stop command of other stations (see
// UdpCommandSender) and reports each one; it never talks to the sonar. The
// port is shared, so that several programs on one host can listen.
class UdpCommandReceiver : public QObject
{
    Q_OBJECT
public:
    explicit UdpCommandReceiver(quint16 port, QObject* parent = nullptr);

    // The bound port (the one asked for, or the one the system chose for 0);
    // 0 when binding failed.
    quint16 port() const;

signals:
    void commandReceived(bool start);

private slots:
    void processPendingDatagrams();

private:
    quint16 m_port;
    QUdpSocket* m_socket;
};
