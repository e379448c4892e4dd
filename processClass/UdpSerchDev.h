#pragma once

#include <mutex>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "PlatformSocket.h"
#include "WhileThread.h"
#include "packageInfo.h"

// Discovery sockets: sends the "OrvSearching" probe from every local IPv4
// address and receives the heads' description records on a worker thread,
// which sleeps in poll() until an answer arrives or the socket set changes.
class UdpSerchDev : public QObject, public WhileThread
{
    Q_OBJECT
public:
    static constexpr quint16 kProbePort = 9001;
    static constexpr int kRecordSize = int(VoDovuzidEVE::kDeviceRecordSize);

    explicit UdpSerchDev(QObject* parent = nullptr);
    ~UdpSerchDev() override;

    // The name in a device description record: bytes 1..15 up to the first zero, UTF-8.
    static QString deviceNameOf(const QByteArray& record);

    // Closes every interface socket and binds a new one to each address.
    void rebuildSockets(const QStringList& hostAddresses);
    // Broadcast probe (255.255.255.255) or, when directed, a probe to one address.
    void sendProbe(bool directed, const QString& address);
    void run() override;

    // A head's answer passes when it starts with 0xA0, or with 0x00 and "Orv".
    static bool isDeviceAnswer(const char* data, long length);

    // Tests on one machine aim the probe at another port than the heads' 9001.
    void setProbePort(quint16 port) { m_probePort = port; }

signals:
    void sigDeviceData(QByteArray inDevMsg, QString inDevIp, QString inHostIp);

private:
    void closeInterfaceSockets();
    void handleDatagram(const char* data, long length, const sockaddr_in& from, orvsock::Handle sock);

    orvsock::Handle m_defaultSocket = orvsock::kInvalid;
    std::vector<orvsock::Handle> m_sockets; // guarded by m_socketLock
    std::mutex m_socketLock;
    quint16 m_probePort = kProbePort;
};
