#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "CmdUpload.h"
#include "CommandLink.h"
#include "DeviceSettingStatus.h"
#include "MxForwardCMD.h"
#include "PackageInfoMeta.h"
#include "TcpReceiver.h"

class CmdChannel;
class CmdExchanges;
class CmdHeadSetup;
class CmdSettingsPush;
class QTimer;

// The interface's door to the sonar head: turns each operator setting into
// one command, reports every action as a feedback line, keeps the connection
// under a heartbeat, runs the exchanges whose answer comes later (version,
// compass calibration, pressure zeroing) and uploads program files.
// It lives on the interface thread, where its checks, timers and messages
// run; the waiting for the head is done by its CommandLink on a thread of its
// own. Each operation hands its command to the link and, when the answer
// comes, reports it exactly as it would have at once; answers come in the
// order the operations were called.
// The parts live in classes of their own: CmdChannel (the link, the awaited
// answers, the connection's state, the reporting rules), CmdSettingsPush (the
// picture's settings), CmdHeadSetup (the head's addresses, clock and stored
// configuration), CmdExchanges (the answers that come later) and CmdUpload (the
// program files). The façade keeps the names the interface calls, the
// connection, the heartbeat and the timers, so that the heartbeat and the
// exchanges still take the socket's replies in turn.
class CmdDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isUpdateApp READ isUpdateApp WRITE setIsUpdateApp NOTIFY isUpdateAppChanged)
public:
    static constexpr quint16 kCommandPort = 5007;
    // Largest upload frame; its 8-byte header leaves this much for the file.
    static constexpr qint64 kMaxUploadFrame = CmdUpload::kMaxUploadFrame;
    static constexpr qint64 kMaxUploadFile = CmdUpload::kMaxUploadFile;

    explicit CmdDialog(QObject* parent = nullptr);
    ~CmdDialog() override;

    bool isUpdateApp() const { return m_isUpdateApp; }
    void setIsUpdateApp(bool on);

    // The two addresses of the last successful tryConnect, for reconnecting.
    QString sonarIp() const { return m_sonarIp; }
    QString hostIp() const { return m_hostIp; }

    // Operations whose answer from the command link has not come yet.
    int pendingAnswers() const;

    // The head always listens on 5007; simulators and tests may use another port.
    void setCommandPort(quint16 port) { m_commandPort = port; }
    // Time limit for each piece of an upload (CommandLink::kUploadPieceLimitMs).
    void setUploadPieceLimit(int ms);

    // The uploads without their file dialog. True when the file passed its
    // checks and is on its way (progress: sigUploadProgress); a failure to
    // send it comes later as the "send file error!" warning.
    bool uploadApp(const QString& path);
    bool uploadRcv(const QString& path);

    // tryConnect that reports its outcome to done, on this thread, unless
    // context is gone by then.
    void tryConnect(const QString& inSonarIp, const QString& inHostIp, QObject* context,
                    std::function<void(bool)> done);

public slots:
    // Hands the connection attempt to the command link and returns at once:
    // true while the attempt is under way, false when the addresses are not
    // IPv4 addresses (the failure is then reported at once). The outcome
    // follows as "连接成功：" or as sigFailed and "连接失败：".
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
    // Bytes of a program upload handed to the connection so far.
    void sigUploadProgress(qint64 a_sent, qint64 a_total);
    // The head's answer to startSetting(value): false for a refusal, no answer
    // in time or a lost connection.
    void sigStartAnswered(int value, bool acknowledged);
    // A message for the operator's dialog: a failure (warning) or a result.
    void sigDialogMessage(QString title, QString text, bool warning);
    // Declared for the interface; no operation here emits them.
    void sigOK();
    void sigSendCMDErrno();

protected:
    // The operator's dialog (sigDialogMessage) for a failure and for a
    // result; tests replace them.
    virtual void showWarning(const QString& title, const QString& text);
    virtual void showInformation(const QString& title, const QString& text);
    // File-open dialog; an empty path means nothing was chosen.
    virtual QString chooseFile(const QString& filter);

private:
    bool beginConnect(const QString& sonarIp, const QString& hostIp, std::function<void(bool)> done);
    bool connectAnswered(const QString& sonarIp, const QString& hostIp, const LinkAnswer& answer);
    void heartbeat();
    void pauseHeartbeat();

    VoDovuzidEVE::packageInfo m_curInfo;
    deviceSettingStatus m_settings;
    QString m_sonarIp;
    QString m_hostIp;
    quint16 m_commandPort = kCommandPort;
    bool m_connected = false;
    bool m_isUpdateApp = false;
    bool m_heartbeatPending = false;

    QTimer* m_waitTimer;
    QTimer* m_rangeTimer;
    QTimer* m_versionTimer;
    QTimer* m_heartbeatTimer;
    QTimer* m_heartbeatResumeTimer;

    // Declared last: made after the timers they use, gone before them.
    std::unique_ptr<CmdChannel> m_channel;
    std::unique_ptr<CmdSettingsPush> m_settingsPush;
    std::unique_ptr<CmdHeadSetup> m_headSetup;
    std::unique_ptr<CmdUpload> m_upload;
    std::unique_ptr<CmdExchanges> m_exchanges;
};
