#pragma once

#include <QObject>
#include <QString>

#include "packageInfo.h"

class CmdDialog;
class FileWriteEchoView;
class IniInfo;
class InformationCenter;
class PacketRing;
class Processing;
class SearchDev;
class ShowImage;
class UdpReceiver;

// Finds the native objects the main screen created, creates and owns the
// packet ring and the workers, and wires the live data path.
class MainWindow : public QObject
{
    Q_OBJECT
public:
    // Looks up the main screen's objects by name; false, with the reason in
    // *error, when one of them is missing (the wiring needs all of them).
    static bool findScreenObjects(QObject* root, QString* error);

    explicit MainWindow(QObject* root);
    ~MainWindow() override;

    UdpReceiver* receiver() const { return m_receiver; }
    Processing* processing() const { return m_processing; }
    SearchDev* search() const { return m_search; }

private:
    void startReceiver(const QString& bindAddress);
    void onDataPort(const QString& port);
    void onConnectStatusChanged();
    void onPackageInfo(const VoDovuzidEVE::packageInfo& info);

    PacketRing* m_ring = nullptr;
    InformationCenter* m_center = nullptr;
    ShowImage* m_showImage = nullptr;
    CmdDialog* m_cmd = nullptr;
    IniInfo* m_ini = nullptr;
    Processing* m_processing = nullptr;
    SearchDev* m_search = nullptr;
    UdpReceiver* m_receiver = nullptr;
    FileWriteEchoView* m_evd = nullptr;
};
