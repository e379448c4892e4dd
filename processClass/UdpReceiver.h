#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>

#include "StationConstants.h"
#include "WhileThread.h"

class PacketRing;

// Binds the first free UDP port from StationConstants::kFirstDataPort upward
// on the given local address, reports it, and pushes every datagram into the
// ring as one zero-padded slot. Between bursts the loop sleeps in poll().
//
// A head sends its datagrams spread over the frame time (one every 60 us at
// 40 frames of 400 datagrams a second), so a receiver that woke for each would
// take one datagram per wake-up and pay a poll, two receive calls and a
// reader's wake-up for each. After a batch that emptied the socket, the loop
// therefore lets the stream gather for a short, bounded time before it
// receives again: the datagrams arrive in batches of several, at most that
// time later.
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

    // The gathering time after a batch that emptied the socket (0: none), for
    // receivers started afterwards too. Every datagram is delayed by at most it.
    static void setCoalescing(std::chrono::microseconds wait);
    static std::chrono::microseconds coalescing();
    static constexpr std::chrono::microseconds kDefaultCoalescing{500};

signals:
    // The bound port as decimal text, once per run (from the receiver thread).
    void sig_rSonarDataPort(QString a_rSonarData);

private:
    PacketRing* m_ring;
    QString m_localAddress;
};
