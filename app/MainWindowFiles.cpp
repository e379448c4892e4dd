// Wiring of the recorder, the playback and the discovery to the state model
// and the command façade: the workers know neither.
#include "MainWindow.h"

#include "CmdDialog.h"
#include "FileRead.h"
#include "FileSave.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "SearchDev.h"

// Needs m_ring, m_center, m_cmd and m_ini already set, because the wiring dereferences the model,
// façade and ini objects; the recorder and playback share the ring the receiver writes.
void MainWindow::wireRecordingAndSearch()
{
    // Their loops start only when a recording or a playback does.
    m_recorder = new FileSave(m_ring);
    m_player = new FileRead(m_ring);
    wireRecorder(*m_recorder, *m_center);
    wirePlayer(*m_player, *m_center);
    m_search = new SearchDev;
    wireSearch(*m_search, *m_center, *m_cmd, *m_ini);
}

// Commands go from the model to the recorder; its state, byte count, tips and failure dialogs go
// back to the model.
void MainWindow::wireRecorder(FileSave& recorder, InformationCenter& center)
{
    connect(&center, &InformationCenter::sigSaveFile, &recorder, &FileSave::saveFile);
    connect(&center, &InformationCenter::sigStopSaveFile, &recorder, &FileSave::stopRecording);
    connect(&recorder, &FileSave::savingChanged, &center, &InformationCenter::setIsSavingFile);
    // Also from the recorder's thread: queued to the model's.
    connect(&recorder, &FileSave::savedBytesChanged, &center, &InformationCenter::setSavedBytes);
    // Tips and failure dialogs are forwarded signal to signal, so the model re-emits them to
    // whatever shows them.
    connect(&recorder, &FileSave::tip, &center, &InformationCenter::sigTipsCMD);
    connect(&recorder, &FileSave::failureDialog, &center, &InformationCenter::sigTipsDialog);
}

// Start, stop, rate, pause and seek go from the model to the playback; its reading state and frame
// counts go back.
void MainWindow::wirePlayer(FileRead& player, InformationCenter& center)
{
    connect(&center, &InformationCenter::sigReadFile, &player, &FileRead::readFile);
    connect(&center, &InformationCenter::sigStopReadFile, &player, &FileRead::stopPlayback);
    connect(&center, &InformationCenter::sigReadFileRate, &player, &FileRead::setRate);
    connect(&center, &InformationCenter::sigPause, &player, &FileRead::setPaused);
    connect(&center, &InformationCenter::sigGotoFrame, &player, &FileRead::gotoFrame);
    // The model's reading flag follows the playback's own report, not the request, so a playback
    // that fails to start never shows as reading.
    connect(&player, &FileRead::readingChanged, &center, &InformationCenter::setIsReadingFile);
    // The loop's reports (and tips) come from its thread: queued to the model's.
    connect(&player, &FileRead::tip, &center, &InformationCenter::sigTipsCMD);
    connect(&player, &FileRead::totalFrame, &center, &InformationCenter::sigTotalFrame);
    connect(&player, &FileRead::curFrame, &center, &InformationCenter::sigCurFrame);
}

void MainWindow::wireSearch(SearchDev& search, InformationCenter& center, CmdDialog& cmd, IniInfo& ini)
{
    // The lookup holds references to the model, façade and ini, so all three must outlive the
    // search object; each call gathers a fresh StationState from them.
    search.setStationLookup([&center, &cmd, &ini] {
        SearchDev::StationState s;
        s.linkOpen = cmd.connectOrNot();
        s.linkUploading = cmd.isUpdateApp();
        s.linkSonarIp = cmd.sonarIp();
        s.linkHostIp = cmd.hostIp();
        // Connected and notConnected come from two separate comparisons, so any third status
        // leaves both false.
        s.connected = center.connectStatus() == InformationCenter::Connected;
        s.notConnected = center.connectStatus() == InformationCenter::None;
        s.dataHostIp = center.hostIp();
        s.dataPort = center.hostUdpPort();
        s.gamma = ini.gamma();
        s.brightness = ini.brightness();
        s.range = ini.curDist();
        return s;
    });

    connect(&center, &InformationCenter::sigCreateSearchThread, &search, &SearchDev::setMachineryOn);
    connect(&center, &InformationCenter::sigSearching, &search, &SearchDev::setSearching);
    connect(&center, &InformationCenter::sigConnecting, &search, &SearchDev::setConnecting);
    connect(&search, &SearchDev::searchedListChanged, &center, &InformationCenter::setSearchedNameAndIp);
    connect(&search, &SearchDev::tip, &center, &InformationCenter::sigTipsCMD);
    connect(&search, &SearchDev::tipsDialog, &center, &InformationCenter::sigTipsDialog);
    connect(&search, &SearchDev::connectFailed, &center, &InformationCenter::sigTryConnectFailed);
    connect(&search, &SearchDev::deviceRecordChosen, &center, &InformationCenter::updateFromDeviceInfo);
    // The host and sonar addresses are set before the status turns Connected, so handlers of the
    // status change, such as the receiver rebind in MainWindow, already read the new host address.
    connect(&search, &SearchDev::connected, &center, [&center](const QString& sonarIp, const QString& hostIp) {
        center.setHostIp(hostIp);
        center.setDstIp(sonarIp);
        center.f_setConnectStatusConnected();
    });
    connect(&search, &SearchDev::linkLost, &center, &InformationCenter::f_setConnectStatusNone);

    // The attempt number travels with the callback, so the search object can tell which attempt a
    // late result belongs to.
    connect(&search, &SearchDev::connectRequested, &cmd,
            [&search, &cmd](int attempt, const QString& sonarIp, const QString& hostIp) {
                cmd.tryConnect(sonarIp, hostIp, &search,
                               [&search, attempt](bool ok) { search.connectFinished(attempt, ok); });
            });
    // Each of these search requests maps one-to-one to a façade command; the search object never
    // talks to the head directly.
    connect(&search, &SearchDev::closeLinkRequested, &cmd, &CmdDialog::disconnected);
    connect(&search, &SearchDev::timeServiceRequested, &cmd, &CmdDialog::timeService);
    connect(&search, &SearchDev::gammaRequested, &cmd, &CmdDialog::gammaSetting);
    connect(&search, &SearchDev::brightnessRequested, &cmd, &CmdDialog::luminSetting);
    connect(&search, &SearchDev::rangeRequested, &cmd, &CmdDialog::maxSetting);
    connect(&search, &SearchDev::dataDestinationRequested, &cmd, &CmdDialog::ipAndPortSetting);
    connect(&search, &SearchDev::txPowerRequested, &cmd, &CmdDialog::txSetting);
    // A lost heartbeat: connect to the same head again.
    connect(&cmd, &CmdDialog::sig_disconnect, &search, &SearchDev::f_reconnect);
}
