#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Stands in for the command façade in the main screen's tests: it records
// every operation the screen calls, in call order, and offers the façade's
// result signals so that a test can play the head's answers.
class FakeCmdDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isUpdateApp READ isUpdateApp WRITE setIsUpdateApp NOTIFY isUpdateAppChanged)

public:
    using QObject::QObject;

    // Public so that tests read and clear it directly; entries keep call order, with arguments
    // formatted by QString::arg.
    QStringList calls;

    // As a head that acknowledges at once, unless a test answers itself.
    Q_INVOKABLE void startSetting(int value)
    {
        calls << QStringLiteral("startSetting(%1)").arg(value);
        // With answerStart false the test must emit sigStartAnswered itself, for example with
        // acknowledged false.
        if (answerStart)
            emit sigStartAnswered(value, true);
    }
    Q_INVOKABLE void txSetting(const QString& value) { calls << QStringLiteral("txSetting(%1)").arg(value); }
    Q_INVOKABLE void disconnected() { calls << QStringLiteral("disconnected()"); }
    Q_INVOKABLE void setDevDefaultIp(const QString& ip) { calls << QStringLiteral("setDevDefaultIp(%1)").arg(ip); }
    Q_INVOKABLE void verAngle(const QString& value) { calls << QStringLiteral("verAngle(%1)").arg(value); }
    Q_INVOKABLE void trx25DDirectionAngle(const QString& value)
    {
        calls << QStringLiteral("trx25DDirectionAngle(%1)").arg(value);
    }
    Q_INVOKABLE void switchWorkMode(int value) { calls << QStringLiteral("switchWorkMode(%1)").arg(value); }
    Q_INVOKABLE void gammaSetting(const QString& value) { calls << QStringLiteral("gammaSetting(%1)").arg(value); }
    Q_INVOKABLE void luminSetting(const QString& value) { calls << QStringLiteral("luminSetting(%1)").arg(value); }
    Q_INVOKABLE void maxSetting(const QString& value) { calls << QStringLiteral("maxSetting(%1)").arg(value); }
    Q_INVOKABLE void passiveDetection(int choice) { calls << QStringLiteral("passiveDetection(%1)").arg(choice); }

    // The settings panel's operations.
    Q_INVOKABLE void syncSetting(int index) { record("syncSetting", index); }
    Q_INVOKABLE void sigModeSetting(int index) { record("sigModeSetting", index); }
    Q_INVOKABLE void winSetting(int index) { record("winSetting", index); }
    Q_INVOKABLE void setUdpSendFlag(int flag) { record("setUdpSendFlag", flag); }
    Q_INVOKABLE void dataSetting(int index) { record("dataSetting", index); }
    Q_INVOKABLE void dynImproveSetting(int value) { record("dynImproveSetting", value); }
    Q_INVOKABLE void dhcpFlay(int value) { record("dhcpFlay", value); }
    Q_INVOKABLE void faesaModeSetting(const QString& value) { record("faesaModeSetting", value); }
    Q_INVOKABLE void medianFilter(int choice) { record("medianFilter", choice); }
    Q_INVOKABLE void delaySetting(const QString& value) { record("delaySetting", value); }
    Q_INVOKABLE void realFcSetting(const QString& value) { record("realFcSetting", value); }
    Q_INVOKABLE void speedSetting(const QString& value) { record("speedSetting", value); }
    Q_INVOKABLE void angleResSetting(const QString& value) { record("angleResSetting", value); }
    Q_INVOKABLE void firNSetting(const QString& value) { record("firNSetting", value); }
    Q_INVOKABLE void distResSetting(const QString& value) { record("distResSetting", value); }
    Q_INVOKABLE void periodSetting(const QString& value) { record("periodSetting", value); }
    Q_INVOKABLE void detectionThreshold(const QString& value) { record("detectionThreshold", value); }
    Q_INVOKABLE void adtvgSetting(const QString& a, const QString& b, const QString& c)
    {
        // Three texts in one entry, separated by commas without spaces, as adtvgSetting(1,2,3).
        calls << QStringLiteral("adtvgSetting(%1,%2,%3)").arg(a, b, c);
    }
    Q_INVOKABLE void ipAndPortSetting(const QString& ip, const QString& port)
    {
        calls << QStringLiteral("ipAndPortSetting(%1,%2)").arg(ip, port);
    }
    Q_INVOKABLE void updateRcv() { calls << QStringLiteral("updateRcv()"); }
    Q_INVOKABLE void compassSetting() { calls << QStringLiteral("compassSetting()"); }
    Q_INVOKABLE void pressZeroSetting() { calls << QStringLiteral("pressZeroSetting()"); }
    Q_INVOKABLE void saveConfigInfo() { calls << QStringLiteral("saveConfigInfo()"); }
    Q_INVOKABLE void restoreFacSet() { calls << QStringLiteral("restoreFacSet()"); }
    Q_INVOKABLE void timeService() { calls << QStringLiteral("timeService()"); }
    Q_INVOKABLE void getVersionInfo() { calls << QStringLiteral("getVersionInfo()"); }
    // As the façade: true once the upload of the chosen file has started.
    Q_INVOKABLE bool updateApp()
    {
        calls << QStringLiteral("updateApp()");
        // The property is raised before returning, so bindings on isUpdateApp already see the
        // upload as started when the caller reads true.
        if (updateAppStarts)
            setIsUpdateApp(true);
        return updateAppStarts;
    }

    // Both start true, as a cooperative head; a test turns one off before the screen calls the
    // matching method.
    bool updateAppStarts = true;
    bool answerStart = true;
    bool isUpdateApp() const { return m_isUpdateApp; }
    void setIsUpdateApp(bool on)
    {
        // An unchanged value emits no notification, so a second successful updateApp call adds no
        // isUpdateAppChanged.
        if (m_isUpdateApp == on)
            return;
        m_isUpdateApp = on;
        emit isUpdateAppChanged();
    }

signals:
    void sig_cmdMsg(QString a_cmdMsg);
    void sigSendCMDErrno();
    void sigCompassRes(int compassRes);
    void sigCloseForbiddenMask();
    void sigErrCirSet(float limitPeriod);
    void isUpdateAppChanged();
    void sigUploadProgress(qint64 a_sent, qint64 a_total);
    // Emitted by startSetting while answerStart is true; otherwise only by tests.
    void sigStartAnswered(int value, bool acknowledged);
    void sigDialogMessage(QString title, QString text, bool warning);

private:
    // Fills %1 with the name, then the remaining %2 with the value: the int 3 gives winSetting(3),
    // and a text value appears unchanged.
    template <typename T>
    void record(const char* name, const T& value)
    {
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(value);
    }

    bool m_isUpdateApp = false;
};
