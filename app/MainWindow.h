#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include "packageInfo.h"

class CmdDialog;
class DemodulationCurve;
class FileRead;
class FileSave;
class FileWriteEchoView;
class IniInfo;
class FrameWorkerLink;
class InformationCenter;
class Mp4Conversion;
class PacketRing;
class Processing;
class ProjectionScreen;
class SearchDev;
class ShowImage;
class UdpReceiver;
class WebView;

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
    Mp4Conversion* mp4Conversion() const { return m_mp4; }
    SearchDev* search() const { return m_search; }
    InformationCenter* center() const { return m_center; }
    FileSave* recorder() const { return m_recorder; }
    FileRead* player() const { return m_player; }
    DemodulationCurve* chart() const { return m_chart; }
    ProjectionScreen* projection() const { return m_projection; }
    WebView* webView() const { return m_webView; }

    // The wiring of one worker to the state model (and the command façade),
    // also for tests that need a worker together with the model.
    static void wireRecorder(FileSave& recorder, InformationCenter& center);
    static void wirePlayer(FileRead& player, InformationCenter& center);
    static void wireSearch(SearchDev& search, InformationCenter& center, CmdDialog& cmd, IniInfo& ini);

private:
    // Creates the recorder, the playback and the discovery and wires them.
    void wireRecordingAndSearch();
    // The frame worker and the video conversion to the state model and the
    // display items (MainWindowFrames.cpp).
    void wireFrameWorker();
    void startReceiver(const QString& bindAddress);
    void commitRingBeforeStream();
    void onDataPort(const QString& port);
    void onConnectStatusChanged();
    void onPackageInfo(const VoDovuzidEVE::packageInfo& info);
    void onDemodulatingChart(const QList<QPointF>& strength, const QList<QPointF>& phase,
                             const QList<QPointF>& contrast);
    void onDemodulatingChartChanged();
    void onStartScreenProjection();
    void onStopScreenProjection();
    // The browser view, on and off with the state model's switch (MainWindowWeb.cpp).
    void wireWebView();

    PacketRing* m_ring = nullptr;
    bool m_ringCommitted = false;
    InformationCenter* m_center = nullptr;
    ShowImage* m_showImage = nullptr;
    CmdDialog* m_cmd = nullptr;
    IniInfo* m_ini = nullptr;
    Processing* m_processing = nullptr;
    Mp4Conversion* m_mp4 = nullptr;
    FrameWorkerLink* m_frameLink = nullptr;
    SearchDev* m_search = nullptr;
    UdpReceiver* m_receiver = nullptr;
    FileSave* m_recorder = nullptr;
    FileRead* m_player = nullptr;
    // The demodulation chart window while the state model's chart flag is on.
    DemodulationCurve* m_chart = nullptr;
    FileWriteEchoView* m_evd = nullptr;
    // The second screen while projection is on (or was refused for want of one).
    ProjectionScreen* m_projection = nullptr;
    // The browser view while it is on.
    WebView* m_webView = nullptr;
};
