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

public:
    using QObject::QObject;

    QStringList calls;

    Q_INVOKABLE void startSetting(int value) { calls << QStringLiteral("startSetting(%1)").arg(value); }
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

signals:
    void sig_cmdMsg(QString a_cmdMsg);
    void sigSendCMDErrno();
    void sigCompassRes(int compassRes);
    void sigCloseForbiddenMask();
    void sigErrCirSet(float limitPeriod);
};
