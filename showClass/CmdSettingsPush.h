#pragma once

#include <functional>

#include <QCoreApplication>
#include <QString>

#include "PackageInfoMeta.h"

class CmdChannel;
class CmdDialog;
class QTimer;

// The operator's settings of the sonar's picture and pulse, one command each: checks the value against what
// the head reports it uses, sends it and reports the answer as the façade's
// feedback line. The façade keeps the operations' names and forwards them
// here; texts keep the façade's translation context.
class CmdSettingsPush
{
    Q_DECLARE_TR_FUNCTIONS(CmdDialog)
public:
    // current: the head's settings as its latest frame reports them.
    // rangeTimer: the delay between a cycle chosen by the head and the range.
    // pauseHeartbeat: keeps the heartbeat off while the head applies a TVG.
    CmdSettingsPush(CmdDialog& face, CmdChannel& channel, const VoDovuzidEVE::packageInfo& current,
                    QTimer* rangeTimer, std::function<void()> pauseHeartbeat);

    void syncSetting(int index);
    void sigModeSetting(int index);
    void ntvgSetting(QString value);
    void winSetting(int index);
    void dataSetting(int index);
    void dynImproveSetting(int value);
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
    void detectionThreshold(QString choice);
    void periodSetting(QString value);
    void maxSetting(QString value);
    // The range's second step, once the head has chosen the cycle.
    void timeOut1();

private:
    CmdDialog& m_face;
    CmdChannel& m_channel;
    const VoDovuzidEVE::packageInfo& m_current;
    QTimer* m_rangeTimer;
    std::function<void()> m_pauseHeartbeat;
    float m_pendingRange = 0;
};
