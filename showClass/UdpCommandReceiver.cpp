/*
 * Binds a shared UDP socket on all IPv4 interfaces and turns each datagram that begins with the
 * command prefix into commandReceived. After a failed bind nothing is connected and port() reports
 * 0.
 */
#include "UdpCommandReceiver.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "OrvLog.h"
#include "RemoteCommand.h"

UdpCommandReceiver::UdpCommandReceiver(quint16 port, QObject* parent)
    : QObject(parent), m_port(port), m_socket(new QUdpSocket(this))
{
    if (!m_socket->bind(QHostAddress::AnyIPv4, port,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        qCWarning(lcRemote) << "绑定UDP端口失败：" << port;
        return;
    }
    // Read back so that a request for port 0 reports the port the system chose.
    m_port = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpCommandReceiver::processPendingDatagrams);
    qCDebug(lcRemote) << "UDP命令接收器已启动，端口：" << m_port;
}

quint16 UdpCommandReceiver::port() const
{
    return m_socket->state() == QAbstractSocket::BoundState ? m_port : 0;
}

void UdpCommandReceiver::processPendingDatagrams()
{
    const QByteArray prefix = RemoteCommand::prefix();
    while (m_socket->hasPendingDatagrams()) {
        const QByteArray payload = m_socket->receiveDatagram().data();
        // Byte 4 equal to 1 means start; any other value there, not only 0, counts as stop. Short
        // or foreign datagrams are dropped.
        if (payload.size() > 4 && payload.startsWith(prefix))
            emit commandReceived(payload.at(4) == 1);
    }
}
