#pragma once

#include <QObject>
#include <QString>

#include "StationConstants.h"
#include "WhileThread.h"

class PacketRing;

// Binds the first free UDP port from StationConstants::kFirstDataPort upward
// on the given local address, reports it, and pushes every datagram into the
// ring as one zero-padded slot. Between bursts the loop sleeps in poll().
class UdpReceiver : public QObject, public WhileThread
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = StationConstants::kFirstDataPort;

    UdpReceiver(PacketRing* ring, const QString& localAddress, QObject* parent = nullptr);
    ~UdpReceiver() override;

    void run() override;

    // The slot rule: a datagram of 1 to kSlotSize bytes becomes one slot
    // (the ring zero-pads it); an empty or longer one is discarded.
    static bool fitsSlot(long length);

signals:
    // The bound port as decimal text, once per run (from the receiver thread).
    void sig_rSonarDataPort(QString a_rSonarData);

private:
    PacketRing* m_ring;
    QString m_localAddress;
};
