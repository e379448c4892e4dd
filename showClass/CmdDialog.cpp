/*
 * Builds the façade that the interface calls for everything it asks of the sonar head. It owns
 * five timers as Qt children and one CmdChannel, which four helper objects share for settings,
 * head set-up, uploads and delayed exchanges; the helpers report back through the façade's signals
 * and dialog functions. Connecting closes any earlier connection, asks the link to connect and
 * registers a callback that acts only while its ticket is still the channel's connect ticket. Once
 * connected, a repeating heartbeat probes the link whenever no exchange, connect or earlier
 * heartbeat is waiting, and settings pushes can pause it for one period.
 */
#include "CmdDialog.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

#include "CmdChannel.h"
#include "CmdExchanges.h"
#include "CmdHeadSetup.h"
#include "CmdSettingsPush.h"
#include "OrvLog.h"

using namespace VoDovuzidEVE;

namespace {

// Period of the repeating heartbeat, and also the single-shot delay before it resumes after
// pauseHeartbeat.
constexpr int kHeartbeatMs = 3000;
constexpr int kRangeDelayMs = 500;

// The timer is a child of owner, so Qt deletes it together with the CmdDialog.
QTimer* makeTimer(QObject* owner, const char* name, int ms, bool singleShot)
{
    auto* t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(ms);
    t->setSingleShot(singleShot);
    return t;
}

} // namespace

// Members are made in declaration order, so the timers exist before m_channel and the helpers that
// take references to them. m_settingsPush also gets m_curInfo and a hook that pauses the
// heartbeat.
CmdDialog::CmdDialog(QObject* parent)
    : QObject(parent),
      m_waitTimer(makeTimer(this, "waitTimer", CmdExchanges::kCompassWaitMs, false)),
      m_rangeTimer(makeTimer(this, "rangeTimer", kRangeDelayMs, false)),
      m_versionTimer(makeTimer(this, "versionTimer", CmdExchanges::kVersionWaitMs, true)),
      m_heartbeatTimer(makeTimer(this, "heartbeatTimer", kHeartbeatMs, false)),
      m_heartbeatResumeTimer(makeTimer(this, "heartbeatResumeTimer", kHeartbeatMs, true)),
      m_channel(std::make_unique<CmdChannel>()),
      m_settingsPush(std::make_unique<CmdSettingsPush>(*this, *m_channel, m_curInfo, m_rangeTimer,
                                                       [this] { pauseHeartbeat(); })),
      m_headSetup(std::make_unique<CmdHeadSetup>(*this, *m_channel)),
      m_upload(std::make_unique<CmdUpload>(*this, *m_channel, [this](const QString& title, const QString& text) {
          showWarning(title, text);
      })),
      m_exchanges(std::make_unique<CmdExchanges>(
          *this, *m_channel, m_waitTimer, m_versionTimer,
          [this](const QString& title, const QString& text, bool warning) {
              // The helper's warning flag picks between the two virtual dialog functions, which
              // tests may override.
              if (warning)
                  showWarning(title, text);
              else
                  showInformation(title, text);
          }))
{
    // These types travel in signals that may come from the link's own thread. Registration lets
    // queued connections carry them.
    qRegisterMetaType<deviceSettingStatus>("deviceSettingStatus");
    qRegisterMetaType<TYPE_SOCKET>("TYPE_SOCKET");
    registerPackageInfoMetaType();

    CommandLink& link = m_channel->link();
    connect(m_channel.get(), &CmdChannel::message, this, &CmdDialog::sig_cmdMsg);
    connect(m_channel.get(), &CmdChannel::refused, this, &CmdDialog::sigFailed);
    connect(&link, &CommandLink::uploadProgress, this, &CmdDialog::sigUploadProgress);
    // The socket's replies are split by kind: version text and short results go to the exchanges,
    // and the head's configuration record goes to rcvHeadInfo.
    connect(link.replies(), &TcpReceiver::sigVersionInfo, this,
            [this](const QString& text) { m_exchanges->onVersionInfo(text); });
    connect(link.replies(), &TcpReceiver::sigTcpRec, this,
            [this](const QByteArray& message) { m_exchanges->onShortResult(message); });
    connect(link.replies(), &TcpReceiver::sigStructInfo, this, &CmdDialog::rcvHeadInfo);
    connect(m_waitTimer, &QTimer::timeout, this, &CmdDialog::timeOut);
    connect(m_rangeTimer, &QTimer::timeout, this, &CmdDialog::timeOut1);
    connect(m_versionTimer, &QTimer::timeout, this, [this] { m_exchanges->versionTimeOut(); });
    connect(m_heartbeatTimer, &QTimer::timeout, this, &CmdDialog::heartbeat);
    connect(m_heartbeatResumeTimer, &QTimer::timeout, this, [this] {
        // A disconnection during the pause leaves the heartbeat stopped.
        if (m_connected)
            m_heartbeatTimer->start();
    });
}

CmdDialog::~CmdDialog()
{
    // Queued with an empty callback: onAnswered finds the ticket, but the empty done means nothing
    // runs for the answer.
    m_channel->send([](MxForwardCMD& c) { return c.sendCMD(Start, uint8_t(0)); }, {});
    m_channel->send([](MxForwardCMD& c) { return c.sendCMD(TxPower, uint8_t(0)); }, {});
    disconnected();
    // Waits until the link has carried out everything above.
    m_channel->shutDown();
}

void CmdDialog::setIsUpdateApp(bool on)
{
    // isUpdateAppChanged fires only when the value actually changes.
    if (m_isUpdateApp == on)
        return;
    m_isUpdateApp = on;
    emit isUpdateAppChanged();
}

void CmdDialog::showWarning(const QString& title, const QString& text)
{
    emit sigDialogMessage(title, text, true);
}

void CmdDialog::showInformation(const QString& title, const QString& text)
{
    emit sigDialogMessage(title, text, false);
}

int CmdDialog::pendingAnswers() const
{
    return m_channel->pendingAnswers();
}

void CmdDialog::setUploadPieceLimit(int ms)
{
    m_channel->link().setUploadPieceLimit(ms);
}

bool CmdDialog::tryConnect(QString inSonarIp, QString inHostIp)
{
    // The slot form passes no callback; its outcome reaches the interface only through signals.
    return beginConnect(inSonarIp, inHostIp, {});
}

void CmdDialog::tryConnect(const QString& inSonarIp, const QString& inHostIp, QObject* context,
                           std::function<void(bool)> done)
{
    // The QPointer becomes null once context is destroyed, so done is then skipped instead of
    // running for a receiver that is gone.
    beginConnect(inSonarIp, inHostIp, [context = QPointer<QObject>(context), done](bool ok) {
        if (context && done)
            done(ok);
    });
}

bool CmdDialog::beginConnect(const QString& sonarIp, const QString& hostIp, std::function<void(bool)> done)
{
    // Closing first also resets the connect ticket to 0. Any answer to an earlier attempt then
    // fails its ticket check.
    m_channel->closeConnection();
    // Anything that is not an IPv4 literal, such as a host name or an IPv6 address, fails at once
    // without reaching the link.
    if (QHostAddress(sonarIp).protocol() != QAbstractSocket::IPv4Protocol ||
        QHostAddress(hostIp).protocol() != QAbstractSocket::IPv4Protocol) {
        connectAnswered(sonarIp, hostIp, LinkAnswer{});
        if (done)
            done(false);
        return false;
    }
    const quint64 ticket = m_channel->link().connectTo(sonarIp, m_commandPort, hostIp);
    m_channel->setConnectTicket(ticket);
    // A later beginConnect or a closeConnection changes the current ticket. A stale answer then
    // reports false to done and leaves the connection state alone.
    m_channel->expect(ticket, [this, ticket, sonarIp, hostIp, done](const LinkAnswer& answer) {
        // A later attempt or a disconnection replaced this one.
        if (ticket != m_channel->connectTicket()) {
            if (done)
                done(false);
            return;
        }
        // Cleared before handling the answer, because heartbeat stays silent while a connect
        // ticket is set.
        m_channel->setConnectTicket(0);
        const bool ok = connectAnswered(sonarIp, hostIp, answer);
        if (done)
            done(ok);
    });
    return true;
}

bool CmdDialog::connectAnswered(const QString& sonarIp, const QString& hostIp, const LinkAnswer& answer)
{
    // On failure the channel stays closed, as closeConnection left it before the attempt.
    if (answer.ret != RetOk) {
        emit sigFailed();
        emit sig_cmdMsg(tr("连接失败：") + sonarIp);
        return false;
    }
    // opened must come before connected, because connected emits sigSocket with the channel's
    // socket.
    m_channel->opened(answer);
    connected();
    // Stored only on success, so sonarIp() and hostIp() keep the last pair that worked.
    m_sonarIp = sonarIp;
    m_hostIp = hostIp;

    qCDebug(lcCommand) << "声纳ip ：" << sonarIp;
    qCDebug(lcCommand) << "声纳tcp 端口：" << m_commandPort;
    qCDebug(lcCommand) << "本机ip: " << answer.localIp;
    qCDebug(lcCommand) << "本机tcp 端口：" << answer.localPort;
    emit sig_cmdMsg(tr("连接成功：") + sonarIp);
    return true;
}

void CmdDialog::connectDirect(QString inSonarIp)
{
    m_channel->closeConnection();
    // Given an empty host address. There is no IPv4 check and no done callback, and a failure
    // emits sigFailed with no feedback line.
    const quint64 ticket = m_channel->link().connectTo(inSonarIp, m_commandPort, QString());
    m_channel->setConnectTicket(ticket);
    m_channel->expect(ticket, [this, ticket](const LinkAnswer& answer) {
        if (ticket != m_channel->connectTicket())
            return;
        m_channel->setConnectTicket(0);
        if (answer.ret != RetOk) {
            emit sigFailed();
            return;
        }
        m_channel->opened(answer);
        connected();
    });
}

void CmdDialog::connected()
{
    emit sigSocket(m_channel->socket());
    // The heartbeat starts only here, after a successful connection.
    m_connected = true;
    m_heartbeatTimer->start();
}

void CmdDialog::disconnected()
{
    // Sent before the connection closes; their answers change nothing.
    m_channel->send([](MxForwardCMD& c) { return c.sendCMD(TxPower, uint8_t(0)); }, {});
    m_channel->send([](MxForwardCMD& c) { return c.sendCMD(Start, uint8_t(0)); }, {});
    // Also zeroes the connect ticket, so an attempt still under way is abandoned and its answer
    // ignored.
    m_channel->closeConnection();
    m_connected = false;
    m_heartbeatTimer->stop();
    emit sig_cmdMsg(tr("断开连接"));
}

bool CmdDialog::connectOrNot()
{
    return m_connected;
}

void CmdDialog::heartbeat()
{
    // While a late answer is awaited the heartbeat keeps off the channel, so
    // that its acknowledgement cannot be confused with that answer; while an
    // attempt to connect or the last heartbeat is under way there is nothing
    // new to learn.
    if (m_versionTimer->isActive() || m_waitTimer->isActive() || m_channel->connectTicket() != 0 ||
        m_heartbeatPending)
        return;
    // Set before sending, so timer ticks during a slow answer do not queue a second heartbeat. The
    // callback clears it whatever the result.
    m_heartbeatPending = true;
    m_channel->send([](MxForwardCMD& c) { return c.sendCMD(Heartbeat); }, [this](const LinkAnswer& answer) {
        m_heartbeatPending = false;
        // Only a loss of the connection still in use counts.
        if (!m_connected || m_channel->connectTicket() != 0 || answer.connection != m_channel->connection())
            return;
        // Any answer other than RetOk, refusals included, emits sig_disconnect; reconnecting is
        // left to whoever listens.
        if (answer.ret != RetOk) {
            emit sig_disconnect();
            qCDebug(lcCommand) << "心跳检测错误，尝试建立tcp 连接";
        }
    });
}

// Each call restarts the single-shot resume timer, so the heartbeat returns one period after the
// last call, as long as the connection is still up.
void CmdDialog::pauseHeartbeat()
{
    m_heartbeatTimer->stop();
    m_heartbeatResumeTimer->start();
}

void CmdDialog::rcvHeadInfo(deviceSettingStatus inStatus)
{
    m_settings = inStatus;
    const deviceSettingStatus& s = m_settings;
    const QString ip = QStringLiteral("%1.%2.%3.%4").arg(s.ip[0]).arg(s.ip[1]).arg(s.ip[2]).arg(s.ip[3]);
    // The record carries no delay where the signal expects one; the sync mode
    // stands in for it.
    emit sigConfigInfo(s.syncMode, s.power, s.period, s.minDis, s.maxDis, s.sigMode, s.tvg, s.dataSource,
                       s.winFunc, static_cast<float>(s.syncMode), s.speed, s.tvgA, s.tvgB, s.tvgC,
                       s.horAngleReso, s.disReso, s.luminance, s.startStatus, ip, s.port, s.phaseAngle,
                       s.phaseMode, s.workMode, true);
}

void CmdDialog::getCurInfo(VoDovuzidEVE::packageInfo curframeInfo)
{
    // This is the same m_curInfo the constructor handed to CmdSettingsPush by reference, so its
    // later work sees the latest frame header.
    m_curInfo = curframeInfo;
}

// The exchanges, the settings, the set-up and the upload, under the names the interface calls.

void CmdDialog::getVersionInfo() { m_exchanges->getVersionInfo(); }
void CmdDialog::compassSetting() { m_exchanges->compassSetting(); }
void CmdDialog::pressZeroSetting() { m_exchanges->pressZeroSetting(); }
void CmdDialog::setCompass(QByteArray inMessage) { m_exchanges->setCompass(inMessage); }
void CmdDialog::timeOut() { m_exchanges->timeOut(); }
void CmdDialog::getParamInfo() { m_exchanges->getParamInfo(); }

void CmdDialog::syncSetting(int index) { m_settingsPush->syncSetting(index); }
void CmdDialog::sigModeSetting(int index) { m_settingsPush->sigModeSetting(index); }
void CmdDialog::ntvgSetting(QString value) { m_settingsPush->ntvgSetting(value); }
void CmdDialog::winSetting(int index) { m_settingsPush->winSetting(index); }
void CmdDialog::dataSetting(int index) { m_settingsPush->dataSetting(index); }
void CmdDialog::dynImproveSetting(int value) { m_settingsPush->dynImproveSetting(value); }
void CmdDialog::dhcpFlay(int value) { m_headSetup->dhcpFlay(value); }
void CmdDialog::switchWorkMode(int value) { m_settingsPush->switchWorkMode(value); }
void CmdDialog::medianFilter(int choice) { m_settingsPush->medianFilter(choice); }
void CmdDialog::setUdpSendFlag(int flag) { m_settingsPush->setUdpSendFlag(flag); }
void CmdDialog::startSetting(int value) { m_settingsPush->startSetting(value); }
void CmdDialog::passiveDetection(int choice) { m_settingsPush->passiveDetection(choice); }
void CmdDialog::txSetting(QString value) { m_settingsPush->txSetting(value); }
void CmdDialog::luminSetting(QString value) { m_settingsPush->luminSetting(value); }
void CmdDialog::faesaModeSetting(QString inarg) { m_settingsPush->faesaModeSetting(inarg); }
void CmdDialog::delaySetting(QString value) { m_settingsPush->delaySetting(value); }
void CmdDialog::speedSetting(QString value) { m_settingsPush->speedSetting(value); }
void CmdDialog::distResSetting(QString value) { m_settingsPush->distResSetting(value); }
void CmdDialog::angleResSetting(QString value) { m_settingsPush->angleResSetting(value); }
void CmdDialog::gammaSetting(QString value) { m_settingsPush->gammaSetting(value); }
void CmdDialog::realFcSetting(QString value) { m_settingsPush->realFcSetting(value); }
void CmdDialog::doaFcSetting(QString doaFc) { m_settingsPush->doaFcSetting(doaFc); }
void CmdDialog::verAngle(QString value) { m_settingsPush->verAngle(value); }
void CmdDialog::trx25DDirectionAngle(QString value) { m_settingsPush->trx25DDirectionAngle(value); }
void CmdDialog::adtvgSetting(QString a, QString b, QString c) { m_settingsPush->adtvgSetting(a, b, c); }
void CmdDialog::firNSetting(QString inFirN) { m_settingsPush->firNSetting(inFirN); }
void CmdDialog::ipAndPortSetting(QString ip, QString port) { m_headSetup->ipAndPortSetting(ip, port); }
void CmdDialog::setDevDefaultIp(QString devIp) { m_headSetup->setDevDefaultIp(devIp); }
void CmdDialog::timeService() { m_headSetup->timeService(); }
void CmdDialog::saveConfigInfo() { m_headSetup->saveConfigInfo(); }
void CmdDialog::restoreFacSet() { m_headSetup->restoreFacSet(); }
void CmdDialog::detectionThreshold(QString choice) { m_settingsPush->detectionThreshold(choice); }
void CmdDialog::periodSetting(QString value) { m_settingsPush->periodSetting(value); }
void CmdDialog::maxSetting(QString value) { m_settingsPush->maxSetting(value); }
void CmdDialog::timeOut1() { m_settingsPush->timeOut1(); }
// These three send nothing and emit nothing.
void CmdDialog::minSetting(QString) {}
void CmdDialog::restoreUserSet() {}
void CmdDialog::aboutSystem(QString) {}

QString CmdDialog::chooseFile(const QString& filter)
{
    // Opened with no parent window, starting in the process's current directory.
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose File"), QDir::currentPath(), filter);
}

bool CmdDialog::updateApp()
{
    const QString path = chooseFile(QStringLiteral("sonarInfo file(*.orv)"));
    // A cancelled dialog returns an empty path, so false is returned without starting an upload.
    return !path.isEmpty() && uploadApp(path);
}

void CmdDialog::updateRcv()
{
    const QString path = chooseFile(QStringLiteral("sonarInfo file(*.bin)"));
    if (!path.isEmpty())
        uploadRcv(path);
}

bool CmdDialog::uploadApp(const QString& path)
{
    // Both uploads share CmdUpload::uploadFile; only the kind passed, AppUpdate or ReceiverUpdate,
    // differs.
    return m_upload->uploadFile(path, AppUpdate);
}

bool CmdDialog::uploadRcv(const QString& path)
{
    return m_upload->uploadFile(path, ReceiverUpdate);
}
