#pragma once

#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include "MxForwardCMD.h"

class CmdChannel;
class CmdDialog;
class QTimer;

// The exchanges whose answer comes later than the acknowledgement: the
// version query (versionTimer) and the compass calibration or pressure
// zeroing (waitTimer). The façade owns both timers, as its heartbeat keeps
// off the channel while either runs; texts keep the façade's translation
// context.
class CmdExchanges
{
    Q_DECLARE_TR_FUNCTIONS(CmdDialog)
public:
    static constexpr int kVersionWaitMs = 3000;
    static constexpr int kCompassWaitMs = 120000;
    static constexpr int kPressureWaitMs = 10000;

    // The façade's dialog for a failure (warning) or a result; tests replace it.
    using Dialog = std::function<void(const QString& title, const QString& text, bool warning)>;

    CmdExchanges(CmdDialog& face, CmdChannel& channel, QTimer* waitTimer, QTimer* versionTimer, Dialog dialog);

    void getVersionInfo();
    void onVersionInfo(const QString& text);
    void versionTimeOut();
    void compassSetting();
    void pressZeroSetting();
    void onShortResult(const QByteArray& message);
    void setCompass(QByteArray inMessage);
    void timeOut();
    void getParamInfo();

private:
    void versionReply(const QString& text);
    void sendAwaitingResult(VoDovuzidEVE::MfCMDInfo code, int waitMs);
    void showWarning(const QString& title, const QString& text);
    void showInformation(const QString& title, const QString& text);

    CmdDialog& m_face;
    CmdChannel& m_channel;
    QTimer* m_waitTimer;
    QTimer* m_versionTimer;
    Dialog m_dialog;
};
