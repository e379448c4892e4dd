/*
 * Answers discovery probes on a shared UDP port. Every pending datagram is read, and only one
 * equal to the 13-byte probe, including its trailing zero byte, gets HeadState's description
 * record sent back to the sender's address and port. Anything else is logged by its first 32 bytes
 * and skipped.
 */
#include "DiscoveryServer.h"

#include "HeadState.h"
#include "SimLog.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {
const QByteArray kProbe("OrvSearching\0", 13);
}

DiscoveryServer::DiscoveryServer(HeadState& state, const SimOptions& options, QObject* parent)
    : QObject(parent), m_state(state), m_options(options), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoveryServer::onReadyRead);
}

bool DiscoveryServer::listen()
{
    // ShareAddress and ReuseAddressHint let other sockets bind the same discovery port alongside
    // this one.
    return m_socket->bind(m_options.bindAddress, m_options.discoveryPort,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

quint16 DiscoveryServer::port() const
{
    return m_socket->localPort();
}

void DiscoveryServer::onReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram(2048);
        const QString from = QStringLiteral("%1:%2").arg(d.senderAddress().toString()).arg(d.senderPort());
        if (d.data() != kProbe) {
            simLog(QStringLiteral("probe-ignored from=%1 %2").arg(from, hexBytes(d.data().left(32))));
            continue;
        }
        const qint64 sent = m_socket->writeDatagram(m_state.descriptionRecord(), d.senderAddress(), quint16(d.senderPort()));
        simLog(QStringLiteral("probe from=%1 answered=%2").arg(from).arg(sent));
    }
}
