#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class CmdDialog;
class IniInfo;
class InformationCenter;
class UdpSerchDev;

// Keeps the list of heads that answered the discovery probe, publishes it to
// the state model every 3 s, connects to the head the operator picks and then
// pushes the operator's saved settings to it, one step every 200 ms. When the
// heartbeat loses the head it shows the station as not connected and
// connects to the same head again, with the same push.
class SearchDev : public QObject
{
    Q_OBJECT
public:
    SearchDev(InformationCenter* center, CmdDialog* cmd, IniInfo* ini, QObject* parent = nullptr);
    ~SearchDev() override;

    struct FoundDevice {
        QString hostIp;
        QString sonarIp;
        QByteArray record;
    };
    const QList<FoundDevice>& foundDevices() const { return m_found; }
    UdpSerchDev* discovery() const { return m_discovery; }

    // Sorted "name\naddress" texts of the found heads (numeric, case-insensitive).
    static QStringList publishedList(const QList<FoundDevice>& found);

public slots:
    void f_recvDevPack(QByteArray inDevData, QString inDevIp, QString inHostIp);
    void f_sendSonarLastSetting(bool first);
    // Answer to a lost heartbeat: status not connected, then one attempt to
    // connect to the same head (the heartbeat asks again every 3 s).
    void f_reconnect();

private:
    void onCreateSearchThread(bool on);
    void onSearching(bool on);
    void onConnecting(bool inConnecting, const QString& inIp);
    void onCycle();
    void onConnectTimeout();
    void connectToDevice(const QString& sonarIp, const QString& hostIp, const QByteArray& record);
    void attemptDone(bool ok, const QString& sonarIp, const QString& hostIp, const QByteArray& record);
    void established(const QString& sonarIp, const QString& hostIp);
    void rebuildSockets();

    InformationCenter* m_center;
    CmdDialog* m_cmd;
    IniInfo* m_ini;
    UdpSerchDev* m_discovery;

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

    QTimer m_cycleTimer;
    QTimer m_connectTimer;
    QTimer m_settingsTimer;
    int m_settingsStep = 0;
};
