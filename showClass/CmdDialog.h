#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "DeviceSettingStatus.h"
#include "MxForwardCMD.h"
#include "PackageInfoMeta.h"
#include "TcpReceiver.h"

class QTimer;

// The interface's door to the sonar head: turns each operator setting into
// one command, reports every action as a feedback line, keeps the connection
// under a heartbeat, runs the exchanges whose answer comes later (version,
// compass calibration, pressure zeroing) and uploads program files.
// Everything runs on the interface thread.
class CmdDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isUpdateApp READ isUpdateApp WRITE setIsUpdateApp NOTIFY isUpdateAppChanged)
public:
    static constexpr quint16 kCommandPort = 5007;
    // Largest upload frame; its 8-byte header leaves this much for the file.
    static constexpr qint64 kMaxUploadFrame = 10485760;
    static constexpr qint64 kMaxUploadFile = kMaxUploadFrame - 8;

    explicit CmdDialog(QObject* parent = nullptr);
    ~CmdDialog() override;

    bool isUpdateApp() const { return m_isUpdateApp; }
    void setIsUpdateApp(bool on);

    // The two addresses of the last successful tryConnect, for reconnecting.
    QString sonarIp() const { return m_sonarIp; }
    QString hostIp() const { return m_hostIp; }

    // The head always listens on 5007; simulators and tests may use another port.
    void setCommandPort(quint16 port) { m_commandPort = port; }

    // The uploads without their file dialog.
    bool uploadApp(const QString& path);
    bool uploadRcv(const QString& path);

public slots:
    bool tryConnect(QString inSonarIp, QString inHostIp);
    void connectDirect(QString inSonarIp);
    void connected();
    void disconnected();
    bool connectOrNot();

    void syncSetting(int index);
    void sigModeSetting(int index);
    void ntvgSetting(QString value);
    void winSetting(int index);
    void dataSetting(int index);
    void dynImproveSetting(int value);
    void dhcpFlay(int value);
    void switchWorkMode(int value);
    void medianFilter(int choice);
    void setUdpSendFlag(int flag);
    void startSetting(int value);
    void passiveDetection(int choice);
    void txSetting(QString value);
    void luminSetting(QString value);
    void faesaModeSetting(QString inarg);
    void delaySetting(QString value);
    void speedSetting(QString value);
    void distResSetting(QString value);
    void angleResSetting(QString value);
    void gammaSetting(QString value);
    void realFcSetting(QString value);
    void doaFcSetting(QString doaFc);
    void verAngle(QString value);
    void trx25DDirectionAngle(QString value);
    void adtvgSetting(QString a, QString b, QString c);
    void firNSetting(QString inFirN);
    void ipAndPortSetting(QString ip, QString port);
    void setDevDefaultIp(QString devIp);
    void timeService();
    void saveConfigInfo();
    void restoreFacSet();
    void detectionThreshold(QString choice);
    void periodSetting(QString value);
    void maxSetting(QString value);
    // Settings the head does not take; the interface still calls them.
    void minSetting(QString value);
    void restoreUserSet();
    void aboutSystem(QString value);

    void compassSetting();
    void pressZeroSetting();
    void getVersionInfo();
    void getParamInfo();
    bool updateApp();
    void updateRcv();

    void setCompass(QByteArray inMessage);
    void getCurInfo(VoDovuzidEVE::packageInfo curframeInfo);
    void rcvHeadInfo(deviceSettingStatus inStatus);
    void timeOut();
    void timeOut1();

signals:
    void sig_cmdMsg(QString a_cmdMsg);
    void sigFailed();
    void sig_disconnect();
    void sig_recvSonarPort(QString a_recvSonarPort);
    void sigCloseForbiddenMask();
    void sigCompassRes(int compassRes);
    void sigErrCirSet(float limitPeriod);
    void sigConfigInfo(int syncMode, int power, float period, float minDis, float maxDis, int sigMode, int tvg,
                       int dataSource, int winFunc, float syncDelay, float speed, float tvgA, float tvgB,
                       float tvgC, float horAngleReso, float disReso, int luminance, int startStatus, QString ip,
                       int port, float phaseAngle, int phaseMode, int workMode, bool recFlag);
    void sigSocket(TYPE_SOCKET a_socket);
    void isUpdateAppChanged();
    // Declared for the interface; no operation here emits them.
    void sigOK();
    void sigSendCMDErrno();

protected:
    // Modal warning box; tests replace it.
    virtual void showWarning(const QString& title, const QString& text);
    // File-open dialog; an empty path means nothing was chosen.
    virtual QString chooseFile(const QString& filter);

private:
    // Result handling of a setting: a lost connection is closed and reported
    // with failText (when given); returns true when the head refused.
    bool settle(VoDovuzidEVE::MfCMDRet ret, const QString& failText);
    void settleStandard(VoDovuzidEVE::MfCMDRet ret, const QString& failText);
    // Closes the command connection; the reply reader stops first and forgets
    // the handle, so it can never read a socket that reused the number.
    void closeConnection();
    void restartReceiver();
    bool uploadFile(const QString& path, quint8 code);
    void heartbeat();
    void versionReply(const QString& text);
    void versionTimeOut();
    void pauseHeartbeat();

    std::unique_ptr<VoDovuzidEVE::MxForwardCMD> m_cmd;
    std::unique_ptr<TcpReceiver> m_receiver;
    VoDovuzidEVE::packageInfo m_curInfo;
    deviceSettingStatus m_settings;
    QString m_sonarIp;
    QString m_hostIp;
    quint16 m_commandPort = kCommandPort;
    float m_pendingRange = 0;
    bool m_connected = false;
    bool m_isUpdateApp = false;

    QTimer* m_waitTimer;
    QTimer* m_rangeTimer;
    QTimer* m_versionTimer;
    QTimer* m_heartbeatTimer;
    QTimer* m_heartbeatResumeTimer;
};
