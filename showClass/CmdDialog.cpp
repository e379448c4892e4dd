#include "CmdDialog.h"

#include <QDebug>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

#include "OrvLog.h"

using namespace VoDovuzidEVE;

namespace {

constexpr int kHeartbeatMs = 3000;
constexpr int kVersionWaitMs = 3000;
constexpr int kRangeDelayMs = 500;
constexpr int kCompassWaitMs = 120000;
constexpr int kPressureWaitMs = 10000;

// First little-endian words and fifth bytes of the head's short results.
constexpr quint32 kPressureZeroed = 0x4B4F001E;
constexpr quint32 kCompassDone = 0x4B4F0019;
constexpr quint32 kCompassFailed = 0x52450019;

QTimer* makeTimer(QObject* owner, const char* name, int ms, bool singleShot)
{
    auto* t = new QTimer(owner);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(ms);
    t->setSingleShot(singleShot);
    return t;
}

} // namespace

CmdDialog::CmdDialog(QObject* parent)
    : QObject(parent),
      m_link(std::make_unique<CommandLink>()),
      m_waitTimer(makeTimer(this, "waitTimer", kCompassWaitMs, false)),
      m_rangeTimer(makeTimer(this, "rangeTimer", kRangeDelayMs, false)),
      m_versionTimer(makeTimer(this, "versionTimer", kVersionWaitMs, true)),
      m_heartbeatTimer(makeTimer(this, "heartbeatTimer", kHeartbeatMs, false)),
      m_heartbeatResumeTimer(makeTimer(this, "heartbeatResumeTimer", kHeartbeatMs, true))
{
    qRegisterMetaType<deviceSettingStatus>("deviceSettingStatus");
    qRegisterMetaType<TYPE_SOCKET>("TYPE_SOCKET");
    registerPackageInfoMetaType();

    connect(m_link.get(), &CommandLink::answered, this, &CmdDialog::onAnswered);
    connect(m_link.get(), &CommandLink::uploadProgress, this, &CmdDialog::sigUploadProgress);
    connect(m_link->replies(), &TcpReceiver::sigVersionInfo, this, &CmdDialog::onVersionInfo);
    connect(m_link->replies(), &TcpReceiver::sigTcpRec, this, &CmdDialog::onShortResult);
    connect(m_link->replies(), &TcpReceiver::sigStructInfo, this, &CmdDialog::rcvHeadInfo);
    connect(m_waitTimer, &QTimer::timeout, this, &CmdDialog::timeOut);
    connect(m_rangeTimer, &QTimer::timeout, this, &CmdDialog::timeOut1);
    connect(m_versionTimer, &QTimer::timeout, this, &CmdDialog::versionTimeOut);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &CmdDialog::heartbeat);
    connect(m_heartbeatResumeTimer, &QTimer::timeout, this, [this] {
        if (m_connected)
            m_heartbeatTimer->start();
    });
}

CmdDialog::~CmdDialog()
{
    send([](MxForwardCMD& c) { return c.sendCMD(Start, uint8_t(0)); }, {});
    send([](MxForwardCMD& c) { return c.sendCMD(TxPower, uint8_t(0)); }, {});
    disconnected();
    // Waits until the link has carried out everything above.
    m_link.reset();
}

void CmdDialog::setIsUpdateApp(bool on)
{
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

void CmdDialog::send(CommandLink::Command command, Answered done)
{
    expect(m_link->command(std::move(command)), std::move(done));
}

void CmdDialog::expect(quint64 ticket, Answered done)
{
    m_pending.emplace(ticket, std::move(done));
}

void CmdDialog::onAnswered(quint64 ticket, const LinkAnswer& answer)
{
    const auto it = m_pending.find(ticket);
    if (it == m_pending.end())
        return;
    const Answered done = std::move(it->second);
    m_pending.erase(it);
    if (done)
        done(answer);
}

bool CmdDialog::settle(const LinkAnswer& answer, const QString& failText)
{
    if (answer.ret == RetSendFailed) {
        closeLost(answer);
        if (!failText.isEmpty())
            emit sig_cmdMsg(failText);
    }
    return answer.ret == RetNotAcknowledged;
}

void CmdDialog::settleStandard(const LinkAnswer& answer, const QString& failText)
{
    if (settle(answer, failText))
        emit sigFailed();
}

void CmdDialog::settleFeedbackFirst(const LinkAnswer& answer, const QString& failText, const QString& feedback)
{
    const bool refused = settle(answer, failText);
    emit sig_cmdMsg(feedback);
    if (refused)
        emit sigFailed();
}

void CmdDialog::settleConfirmed(const LinkAnswer& answer, const QString& okText, const QString& failText)
{
    const bool refused = settle(answer, failText);
    // A lost connection was reported by settle; no answer is no success either.
    if (answer.ret == RetOk)
        emit sig_cmdMsg(okText);
    else if (answer.ret != RetSendFailed)
        emit sig_cmdMsg(failText);
    if (refused)
        emit sigFailed();
}

void CmdDialog::closeLost(const LinkAnswer& answer)
{
    if (answer.connection != m_connection)
        return;
    m_link->close(answer.connection);
    m_connection = 0;
    m_linkOpen = false;
}

void CmdDialog::closeConnection()
{
    m_link->closeCurrent();
    m_connection = 0;
    m_linkOpen = false;
    m_connectTicket = 0;
}

bool CmdDialog::tryConnect(QString inSonarIp, QString inHostIp)
{
    return beginConnect(inSonarIp, inHostIp, {});
}

void CmdDialog::tryConnect(const QString& inSonarIp, const QString& inHostIp, QObject* context,
                           std::function<void(bool)> done)
{
    beginConnect(inSonarIp, inHostIp, [context = QPointer<QObject>(context), done](bool ok) {
        if (context && done)
            done(ok);
    });
}

bool CmdDialog::beginConnect(const QString& sonarIp, const QString& hostIp, std::function<void(bool)> done)
{
    closeConnection();
    if (QHostAddress(sonarIp).protocol() != QAbstractSocket::IPv4Protocol ||
        QHostAddress(hostIp).protocol() != QAbstractSocket::IPv4Protocol) {
        connectAnswered(sonarIp, hostIp, LinkAnswer{});
        if (done)
            done(false);
        return false;
    }
    const quint64 ticket = m_link->connectTo(sonarIp, m_commandPort, hostIp);
    m_connectTicket = ticket;
    expect(ticket, [this, ticket, sonarIp, hostIp, done](const LinkAnswer& answer) {
        // A later attempt or a disconnection replaced this one.
        if (ticket != m_connectTicket) {
            if (done)
                done(false);
            return;
        }
        m_connectTicket = 0;
        const bool ok = connectAnswered(sonarIp, hostIp, answer);
        if (done)
            done(ok);
    });
    return true;
}

bool CmdDialog::connectAnswered(const QString& sonarIp, const QString& hostIp, const LinkAnswer& answer)
{
    if (answer.ret != RetOk) {
        emit sigFailed();
        emit sig_cmdMsg(tr("连接失败：") + sonarIp);
        return false;
    }
    m_connection = answer.connection;
    m_socket = answer.socket;
    m_linkOpen = true;
    connected();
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
    closeConnection();
    const quint64 ticket = m_link->connectTo(inSonarIp, m_commandPort, QString());
    m_connectTicket = ticket;
    expect(ticket, [this, ticket](const LinkAnswer& answer) {
        if (ticket != m_connectTicket)
            return;
        m_connectTicket = 0;
        if (answer.ret != RetOk) {
            emit sigFailed();
            return;
        }
        m_connection = answer.connection;
        m_socket = answer.socket;
        m_linkOpen = true;
        connected();
    });
}

void CmdDialog::connected()
{
    emit sigSocket(m_socket);
    m_connected = true;
    m_heartbeatTimer->start();
}

void CmdDialog::disconnected()
{
    // Sent before the connection closes; their answers change nothing.
    send([](MxForwardCMD& c) { return c.sendCMD(TxPower, uint8_t(0)); }, {});
    send([](MxForwardCMD& c) { return c.sendCMD(Start, uint8_t(0)); }, {});
    closeConnection();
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
    if (m_versionTimer->isActive() || m_waitTimer->isActive() || m_connectTicket != 0 || m_heartbeatPending)
        return;
    m_heartbeatPending = true;
    send([](MxForwardCMD& c) { return c.sendCMD(Heartbeat); }, [this](const LinkAnswer& answer) {
        m_heartbeatPending = false;
        // Only a loss of the connection still in use counts.
        if (!m_connected || m_connectTicket != 0 || answer.connection != m_connection)
            return;
        if (answer.ret != RetOk) {
            emit sig_disconnect();
            qCDebug(lcCommand) << "心跳检测错误，尝试建立tcp 连接";
        }
    });
}

void CmdDialog::pauseHeartbeat()
{
    m_heartbeatTimer->stop();
    m_heartbeatResumeTimer->start();
}

void CmdDialog::getVersionInfo()
{
    // Started at once, so that no heartbeat goes out while the reply is awaited.
    m_versionTimer->start();
    static const QByteArray kQuery = QByteArray("CMD") + char(VersionQuery);
    expect(m_link->writeFrame(kQuery), [this](const LinkAnswer& answer) {
        if (answer.ret == RetNotConnected) {
            m_versionTimer->stop();
            showWarning(tr("版本信息"), tr("连接已断开"));
            disconnected();
            emit sigCloseForbiddenMask();
        } else if (answer.ret != RetOk) {
            m_versionTimer->stop();
            showWarning(tr("版本信息"), tr("查询版本失败，请重试"));
            emit sigCloseForbiddenMask();
        }
    });
}

void CmdDialog::onVersionInfo(const QString& text)
{
    if (m_versionTimer->isActive())
        versionReply(text);
}

void CmdDialog::versionReply(const QString& text)
{
    m_versionTimer->stop();
    emit sigCloseForbiddenMask();
    showInformation(tr("版本信息"), text);
}

void CmdDialog::versionTimeOut()
{
    emit sigCloseForbiddenMask();
    showWarning(tr("版本信息"), tr("查询版本号超时，请重试"));
}

void CmdDialog::compassSetting()
{
    m_waitTimer->start(kCompassWaitMs);
    send([](MxForwardCMD& c) { return c.sendCMD(CompassCalibration); }, [this](const LinkAnswer& answer) {
        if (answer.ret == RetSendFailed)
            closeLost(answer);
        if (answer.ret == RetNotAcknowledged)
            emit sigFailed();
    });
}

void CmdDialog::pressZeroSetting()
{
    m_waitTimer->start(kPressureWaitMs);
    send([](MxForwardCMD& c) { return c.sendCMD(PressureZero); }, [this](const LinkAnswer& answer) {
        if (answer.ret == RetSendFailed)
            closeLost(answer);
        if (answer.ret == RetNotAcknowledged)
            emit sigFailed();
    });
}

void CmdDialog::onShortResult(const QByteArray& message)
{
    // A result nobody waits for any more (after the time-out) is dropped.
    if (m_waitTimer->isActive())
        setCompass(message);
}

void CmdDialog::setCompass(QByteArray inMessage)
{
    if (inMessage.size() == 5) {
        quint32 word = 0;
        for (int i = 3; i >= 0; --i)
            word = (word << 8) | static_cast<quint8>(inMessage[i]);
        const char fifth = inMessage[4];
        if (word == kPressureZeroed && fifth == '\n')
            emit sigCompassRes(2);
        else if (word == kCompassDone && fifth == '\n')
            emit sigCompassRes(1);
        else if (word == kCompassFailed && fifth == 'R')
            emit sigCompassRes(0);
    }
    m_waitTimer->stop();
}

void CmdDialog::timeOut()
{
    emit sigCompassRes(3);
    m_waitTimer->stop();
}

void CmdDialog::getParamInfo()
{
    expect(m_link->query(ParamQuery), [this](const LinkAnswer& answer) {
        if (answer.ret == RetSendFailed)
            closeLost(answer);
        const auto byteAt = [&](int i) { return i < answer.reply.size() ? int(quint8(answer.reply[i])) : 0; };
        qCDebug(lcCommand).nospace() << byteAt(31) << "   " << byteAt(32);
    });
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
    m_curInfo = curframeInfo;
}
