#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class UdpSerchDev;

// Keeps the list of heads that answered the discovery probe, publishes it
// every 3 s, connects to the head the operator picks and then pushes the
// operator's saved settings to it, one step every 200 ms. When the heartbeat
// loses the head it reports the station as not connected and connects to the
// same head again, with the same push.
//
// It knows neither the state model nor the command link: requests arrive at
// its slots, results and commands leave as signals (app/MainWindowFiles.cpp
// wires them), and what it reads of the rest of the station comes from the
// lookup set with setStationLookup().
class SearchDev : public QObject
{
    Q_OBJECT
public:
    // The station's state as the connection logic reads it.
    struct StationState {
        bool linkOpen = false;      // the command link is connected
        bool linkUploading = false; // and busy with a firmware upload
        // Addresses of the command link's last successful connection.
        QString linkSonarIp;
        QString linkHostIp;
        bool connected = false;     // the station shows "connected"
        bool notConnected = true;   // the station shows "not connected"
        // Where the head is to send its data.
        QString dataHostIp;
        QString dataPort;
        // The operator's saved settings, pushed after a connection.
        double gamma = 0;
        int brightness = 0;
        double range = 0;
    };
    using StationLookup = std::function<StationState()>;

    explicit SearchDev(QObject* parent = nullptr);
    ~SearchDev() override;

    void setStationLookup(StationLookup lookup) { m_lookup = std::move(lookup); }

    struct FoundDevice {
        QString hostIp;
        QString sonarIp;
        QByteArray record;
    };
    const QList<FoundDevice>& foundDevices() const { return m_found; }
    UdpSerchDev* discovery() const { return m_discovery; }

    // Sorted "name\naddress" texts of the found heads (numeric, case-insensitive).
    static QStringList publishedList(const QList<FoundDevice>& found);
    // The IPv4 addresses of this machine's interfaces, loopback included.
    static QStringList hostAddresses();

public slots:
    // The search machinery on (the connect dialog opens) or off.
    void setMachineryOn(bool on);
    void setSearching(bool on);
    // The operator picks a head (on) or gives the connection up.
    void setConnecting(bool on, const QString& sonarIp);
    void f_recvDevPack(QByteArray inDevData, QString inDevIp, QString inHostIp);
    void f_sendSonarLastSetting(bool first);
    // Answer to a lost heartbeat: status not connected, then one attempt to
    // connect to the same head (the heartbeat asks again every 3 s).
    void f_reconnect();
    // The outcome of the attempt connectRequested asked for.
    void connectFinished(int attempt, bool ok);

signals:
    void searchedListChanged(const QStringList& nameAndIp);
    void tip(const QString& text);
    void tipsDialog(const QString& title, const QString& text);
    void connectFailed(const QString& sonarIp);
    // The description record of the head just connected.
    void deviceRecordChosen(const QByteArray& record);
    void connected(const QString& sonarIp, const QString& hostIp);
    // The heartbeat lost the head the station showed as connected.
    void linkLost();

    // Commands for the command link. connectRequested is answered by
    // connectFinished with the same attempt number.
    void connectRequested(int attempt, const QString& sonarIp, const QString& hostIp);
    void closeLinkRequested();
    void timeServiceRequested();
    void gammaRequested(const QString& value);
    void brightnessRequested(const QString& value);
    void rangeRequested(const QString& value);
    void dataDestinationRequested(const QString& hostIp, const QString& port);
    void txPowerRequested(const QString& value);

private:
    void onCycle();
    void onConnectTimeout();
    void connectToDevice(const QString& sonarIp, const QString& hostIp, const QByteArray& record);
    void attemptDone(bool ok, const QString& sonarIp, const QString& hostIp, const QByteArray& record);
    void reconnectDone(bool ok, const QString& sonarIp, const QString& hostIp);
    void established(const QString& sonarIp, const QString& hostIp);
    void rebuildSockets();
    StationState station() const { return m_lookup ? m_lookup() : StationState{}; }

    UdpSerchDev* m_discovery;
    StationLookup m_lookup;

    bool m_machineryOn = false;
    bool m_searching = false;
    bool m_connecting = false;
    QString m_targetIp;
    // An attempt to connect to the chosen head is under way; the operator
    // gave it up meanwhile; the connect timer ran out meanwhile.
    bool m_attempting = false;
    bool m_withdrawn = false;
    bool m_timedOut = false;
    bool m_reconnecting = false;
    QList<FoundDevice> m_found;

    // Attempts handed to the command link, by number: what to do with the
    // outcome. The operator's attempt and a reconnection may overlap.
    struct Attempt {
        int number = 0;
        bool reconnect = false;
        QString sonarIp;
        QString hostIp;
        QByteArray record;
    };
    QList<Attempt> m_attempts;
    int m_nextAttempt = 1;

    QTimer m_cycleTimer;
    QTimer m_connectTimer;
    QTimer m_settingsTimer;
    int m_settingsStep = 0;
};
