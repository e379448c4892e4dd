#include "CmdDialog.h"

#include <QDebug>
#include <QMessageBox>
#include <QTimer>

#include "PlatformSocket.h"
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
      m_cmd(std::make_unique<MxForwardCMD>(std::string(), kCommandPort)),
      m_receiver(std::make_unique<TcpReceiver>(QByteArray(), kCommandPort)),
      m_waitTimer(makeTimer(this, "waitTimer", kCompassWaitMs, false)),
      m_rangeTimer(makeTimer(this, "rangeTimer", kRangeDelayMs, false)),
      m_versionTimer(makeTimer(this, "versionTimer", kVersionWaitMs, true)),
      m_heartbeatTimer(makeTimer(this, "heartbeatTimer", kHeartbeatMs, false)),
      m_heartbeatResumeTimer(makeTimer(this, "heartbeatResumeTimer", kHeartbeatMs, true))
{
    qRegisterMetaType<deviceSettingStatus>("deviceSettingStatus");
    qRegisterMetaType<TYPE_SOCKET>("TYPE_SOCKET");
    registerPackageInfoMetaType();

    connect(m_receiver.get(), &TcpReceiver::sigVersionInfo, this, &CmdDialog::versionReply);
    connect(this, &CmdDialog::sigSocket, m_receiver.get(), &TcpReceiver::setSocket);
    connect(m_receiver.get(), &TcpReceiver::sigTcpRec, this, &CmdDialog::setCompass);
    connect(m_receiver.get(), &TcpReceiver::sigStructInfo, this, &CmdDialog::rcvHeadInfo);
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
    m_cmd->sendCMD(Start, uint8_t(0));
    m_cmd->sendCMD(TxPower, uint8_t(0));
    disconnected();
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
    QMessageBox::warning(nullptr, title, text);
}

bool CmdDialog::settle(MfCMDRet ret, const QString& failText)
{
    if (ret == RetSendFailed) {
        closeConnection();
        if (!failText.isEmpty())
            emit sig_cmdMsg(failText);
    }
    return ret == RetNotAcknowledged;
}

void CmdDialog::settleStandard(MfCMDRet ret, const QString& failText)
{
    if (settle(ret, failText))
        emit sigFailed();
}

void CmdDialog::closeConnection()
{
    m_receiver->stop();
    m_receiver->setSocket(orvsock::kInvalid);
    m_cmd->disconnectDevice();
}

void CmdDialog::restartReceiver()
{
    m_receiver->stop();
    m_receiver->start();
}

bool CmdDialog::tryConnect(QString inSonarIp, QString inHostIp)
{
    closeConnection();
    m_cmd = std::make_unique<MxForwardCMD>(inSonarIp.toStdString(), m_commandPort);
    if (m_cmd->connectDevice(inHostIp.toStdString()) != RetOk) {
        emit sigFailed();
        emit sig_cmdMsg(tr("连接失败：") + inSonarIp);
        return false;
    }
    connected();
    m_sonarIp = inSonarIp;
    m_hostIp = inHostIp;

    sockaddr_in local{};
    orvsock::localAddress(m_cmd->getCMDSocket(), local);
    qCDebug(lcCommand) << "声纳ip ：" << inSonarIp;
    qCDebug(lcCommand) << "声纳tcp 端口：" << m_commandPort;
    qCDebug(lcCommand) << "本机ip: " << QString::fromStdString(orvsock::addressText(local));
    qCDebug(lcCommand) << "本机tcp 端口：" << ntohs(local.sin_port);
    emit sig_cmdMsg(tr("连接成功：") + inSonarIp);
    return true;
}

void CmdDialog::connectDirect(QString inSonarIp)
{
    closeConnection();
    m_cmd = std::make_unique<MxForwardCMD>(inSonarIp.toStdString(), m_commandPort);
    if (m_cmd->connectDevice() != RetOk) {
        emit sigFailed();
        return;
    }
    connected();
}

void CmdDialog::connected()
{
    emit sigSocket(m_cmd->getCMDSocket());
    m_connected = true;
    m_heartbeatTimer->start();
}

void CmdDialog::disconnected()
{
    m_receiver->stop();
    m_cmd->sendCMD(TxPower, uint8_t(0));
    m_cmd->sendCMD(Start, uint8_t(0));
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
    // The reply reader owns the socket while a late answer is awaited.
    if (m_versionTimer->isActive() || m_waitTimer->isActive())
        return;
    if (m_cmd->sendCMD(Heartbeat) != RetOk) {
        emit sig_disconnect();
        qCDebug(lcCommand) << "心跳检测错误，尝试建立tcp 连接";
    }
}

void CmdDialog::pauseHeartbeat()
{
    m_heartbeatTimer->stop();
    m_heartbeatResumeTimer->start();
}

void CmdDialog::getVersionInfo()
{
    const TYPE_SOCKET socket = m_cmd->getCMDSocket();
    if (socket == orvsock::kInvalid) {
        showWarning(tr("版本信息"), tr("连接已断开"));
        disconnected();
        emit sigCloseForbiddenMask();
        return;
    }
    static const char kQuery[4] = {'C', 'M', 'D', static_cast<char>(VersionQuery)};
    if (orvsock::send(socket, kQuery, sizeof(kQuery)) <= 0) {
        showWarning(tr("版本信息"), tr("查询版本失败，请重试"));
        emit sigCloseForbiddenMask();
        return;
    }
    restartReceiver();
    m_versionTimer->start();
}

void CmdDialog::versionReply(const QString& text)
{
    m_receiver->stop();
    m_versionTimer->stop();
    emit sigCloseForbiddenMask();
    showWarning(tr("版本信息"), text);
}

void CmdDialog::versionTimeOut()
{
    m_receiver->stop();
    emit sigCloseForbiddenMask();
    showWarning(tr("版本信息"), tr("查询版本号超时，请重试"));
}

void CmdDialog::compassSetting()
{
    const MfCMDRet ret = m_cmd->sendCMD(CompassCalibration);
    m_waitTimer->start(kCompassWaitMs);
    if (ret == RetSendFailed)
        closeConnection();
    restartReceiver();
    if (ret == RetNotAcknowledged)
        emit sigFailed();
}

void CmdDialog::pressZeroSetting()
{
    const MfCMDRet ret = m_cmd->sendCMD(PressureZero);
    m_waitTimer->start(kPressureWaitMs);
    if (ret == RetSendFailed)
        closeConnection();
    restartReceiver();
    if (ret == RetNotAcknowledged)
        emit sigFailed();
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
    m_receiver->stop();
}

void CmdDialog::timeOut()
{
    emit sigCompassRes(3);
    m_receiver->stop();
    m_waitTimer->stop();
}

void CmdDialog::getParamInfo()
{
    char reply[MxForwardCMD::kQueryReplySize] = {};
    if (m_cmd->sendCMD(ParamQuery, reply) == RetSendFailed)
        closeConnection();
    qCDebug(lcCommand).nospace() << int(static_cast<quint8>(reply[31])) << "   " << int(static_cast<quint8>(reply[32]));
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
