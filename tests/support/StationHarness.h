#pragma once

#include <memory>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class CmdDialog;
class IniInfo;
class InformationCenter;
class QObject;
class QQuickItem;
class QQuickWindow;
class Station;

// The real station started as the executable starts it, in a temporary
// working folder of its own (its ini files and settings store), with its
// window exposed: the set-up of every whole-station test and of the soak.
// Also the helpers those share: finding and clicking items, the data port
// the receiver reported, connecting as the connect dialog does, and a
// simulated head streaming to the station.
class StationHarness
{
public:
    StationHarness();
    ~StationHarness();
    StationHarness(const StationHarness&) = delete;
    StationHarness& operator=(const StationHarness&) = delete;

    // Starts the station, or starts it again in the same folder (a restart
    // keeps its settings). False, with the reason in *error, when it fails.
    bool start(QString* error);
    void stop();

    bool valid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    Station* station() const { return m_station.get(); }
    QObject* root() const;
    QQuickWindow* window() const { return m_window; }
    InformationCenter* center() const { return m_center; }
    CmdDialog* cmd() const { return m_cmd; }
    IniInfo* ini() const { return m_ini; }

    // An item by object name below the named object (the root when null).
    QQuickItem* item(const char* scope, const char* name) const;
    void click(QQuickItem* target) const;

    // The port the data receiver reported last since the start; 0 when it
    // reported none within the wait's bound.
    quint16 dataPort() const;
    // Connects to the head as the connect dialog does; true once connected.
    bool connectTo(const QString& headIp) const;
    // Waits until the simulated head (SIM_LOG) has received the station's
    // push of the saved settings on a connection newer than those it had
    // when the station started or connectTo() was called last.
    bool waitForSettingsPush() const;

    // A simulated head on loopback that streams to the station's data port,
    // with the given extra arguments; started, or null.
    std::unique_ptr<QProcess> streamingHead(const QStringList& arguments) const;

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<Station> m_station;
    QQuickWindow* m_window = nullptr;
    InformationCenter* m_center = nullptr;
    CmdDialog* m_cmd = nullptr;
    IniInfo* m_ini = nullptr;
    mutable int m_connectionsBefore = 0; // the head's connections before the one waited for
};
