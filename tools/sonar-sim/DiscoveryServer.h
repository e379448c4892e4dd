#pragma once

#include "SimOptions.h"

#include <QObject>

class HeadState;
class QUdpSocket;

// Answers the discovery probe with the description record, sent back to the
// prober's own address and port only.
class DiscoveryServer : public QObject {
    Q_OBJECT
public:
    DiscoveryServer(HeadState& state, const SimOptions& options, QObject* parent = nullptr);

    bool listen();
    quint16 port() const;

private:
    void onReadyRead();

    HeadState& m_state;
    const SimOptions& m_options;
    QUdpSocket* m_socket;
};
