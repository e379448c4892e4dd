#include "SearchDev.h"

#include <algorithm>

#include <QCollator>
#include <QDebug>
#include <QLocale>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "UdpSerchDev.h"
#include "OrvLog.h"

SearchDev::SearchDev(InformationCenter* center, CmdDialog* cmd, IniInfo* ini, QObject* parent)
    : QObject(parent), m_center(center), m_cmd(cmd), m_ini(ini), m_discovery(new UdpSerchDev(this))
{
    m_cycleTimer.setInterval(3000);
    m_cycleTimer.setSingleShot(true);
    m_connectTimer.setInterval(2000);
    m_connectTimer.setSingleShot(true);
    m_settingsTimer.setInterval(200);
    m_settingsTimer.setSingleShot(true);

    connect(m_discovery, &UdpSerchDev::sigDeviceData, this, &SearchDev::f_recvDevPack, Qt::QueuedConnection);
    connect(&m_cycleTimer, &QTimer::timeout, this, &SearchDev::onCycle);
    connect(&m_connectTimer, &QTimer::timeout, this, &SearchDev::onConnectTimeout);
    connect(&m_settingsTimer, &QTimer::timeout, this, [this] { f_sendSonarLastSetting(false); });
    connect(m_center, &InformationCenter::sigCreateSearchThread, this, &SearchDev::onCreateSearchThread);
    connect(m_center, &InformationCenter::sigSearching, this, &SearchDev::onSearching);
    connect(m_center, &InformationCenter::sigConnecting, this, &SearchDev::onConnecting);
}

SearchDev::~SearchDev()
{
    m_discovery->stop();
}

QStringList SearchDev::publishedList(const QList<FoundDevice>& found)
{
    QStringList texts;
    for (const FoundDevice& d : found)
        texts << InformationCenter::deviceNameOf(d.record) + QLatin1Char('\n') + d.sonarIp;
    // The system locale orders the list; the bare "C" locale collates by code
    // point and ignores numeric mode, so it is replaced by plain English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(texts.begin(), texts.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return texts;
}

void SearchDev::rebuildSockets()
{
    m_discovery->rebuildSockets(m_center->f_getHostIpAddrs());
}

void SearchDev::onCreateSearchThread(bool on)
{
    if (on) {
        m_machineryOn = true;
        m_discovery->stop();
        m_discovery->start();
        const QStringList hosts = m_center->f_getHostIpAddrs();
        if (hosts.size() < 2)
            emit m_center->sigTipsDialog(tr("提示"), tr("无网络"));
        m_discovery->rebuildSockets(hosts);
        return;
    }
    m_discovery->stop();
    m_machineryOn = false;
    m_searching = false;
    m_connecting = false;
    m_targetIp.clear();
    // The operator closed the search: no "connection failed" may follow.
    m_connectTimer.stop();
    m_withdrawn = m_attempting;
    m_found.clear();
    m_center->setSearchedNameAndIp({});
}

void SearchDev::onSearching(bool on)
{
    if (on) {
        m_searching = true;
        m_found.clear();
        m_center->setSearchedNameAndIp({});
        rebuildSockets();
        m_discovery->sendProbe(false, QString());
        m_cycleTimer.start();
        return;
    }
    m_searching = false;
    m_found.clear();
    m_cycleTimer.stop();
}

void SearchDev::onCycle()
{
    if (!m_searching)
        return;
    m_center->setSearchedNameAndIp(publishedList(m_found));
    m_found.clear();
    rebuildSockets();
    m_discovery->sendProbe(false, QString());
    m_cycleTimer.start();
}

void SearchDev::f_recvDevPack(QByteArray inDevData, QString inDevIp, QString inHostIp)
{
    qCDebug(lcDiscovery) << "广播接收到的udp 包 声呐ip: " << inDevIp << " 主机ip:" << inHostIp;
    if (!m_machineryOn) {
        qCDebug(lcDiscovery) << "接收到udp 包，但搜寻线程已关闭，不进行任何操作" << "SearchDev::f_recvDevPack";
        return;
    }
    if (m_connecting && inDevIp == m_targetIp)
        connectToDevice(inDevIp, inHostIp, inDevData);
    if (m_searching) {
        const bool known = std::any_of(m_found.cbegin(), m_found.cend(),
                                       [&](const FoundDevice& d) { return d.sonarIp == inDevIp; });
        if (!known)
            m_found.append({inHostIp, inDevIp, inDevData});
    }
}

void SearchDev::onConnecting(bool inConnecting, const QString& inIp)
{
    if (!inConnecting) {
        m_connecting = false;
        m_targetIp.clear();
        m_connectTimer.stop();
        m_withdrawn = m_attempting;
        return;
    }
    m_targetIp = inIp;
    m_connectTimer.start();
    for (const FoundDevice& d : std::as_const(m_found)) {
        if (d.sonarIp == inIp) {
            const FoundDevice chosen = d; // connecting empties the list
            connectToDevice(chosen.sonarIp, chosen.hostIp, chosen.record);
            return;
        }
    }
    for (const FoundDevice& d : std::as_const(m_found))
        qCDebug(lcDiscovery) << "设备信息：" << d.sonarIp;
    qCDebug(lcDiscovery) << "未获得" + inIp + "的设备信息";
    m_connecting = true;
    rebuildSockets();
    m_discovery->sendProbe(true, inIp);
}

void SearchDev::onConnectTimeout()
{
    // The attempt under way decides; a failure then reports the time-out too.
    if (m_attempting) {
        m_timedOut = true;
        return;
    }
    emit m_center->sigTryConnectFailed(m_targetIp);
    emit m_center->sigTipsCMD(tr("连接超时：") + m_targetIp);
    emit m_center->sigTipsDialog(tr("提示"), tr("连接失败"));
    m_connecting = false;
    m_targetIp.clear();
    m_connectTimer.stop();
}

void SearchDev::connectToDevice(const QString& sonarIp, const QString& hostIp, const QByteArray& record)
{
    // One attempt at a time; another answer of the head meanwhile changes nothing.
    if (m_attempting)
        return;
    if (m_cmd->connectOrNot() && !m_cmd->isUpdateApp()) {
        m_cmd->disconnected();
        emit m_center->sigTipsDialog(tr("提示"), tr("断开并重新建立连接"));
    }
    m_attempting = true;
    m_withdrawn = false;
    m_timedOut = false;
    m_cmd->tryConnect(sonarIp, hostIp, this,
                      [=](bool ok) { attemptDone(ok, sonarIp, hostIp, record); });
}

void SearchDev::attemptDone(bool ok, const QString& sonarIp, const QString& hostIp, const QByteArray& record)
{
    m_attempting = false;
    if (!ok) {
        emit m_center->sigTryConnectFailed(sonarIp);
        if (m_timedOut)
            onConnectTimeout();
        return;
    }
    if (m_withdrawn) {
        // The operator gave the connection up while it was being made.
        m_cmd->disconnected();
        return;
    }
    m_connectTimer.stop();
    m_discovery->stop();
    m_machineryOn = false;
    m_searching = false;
    m_connecting = false;
    m_found.clear();
    m_center->updateFromDeviceInfo(record);
    established(sonarIp, hostIp);
}

void SearchDev::established(const QString& sonarIp, const QString& hostIp)
{
    m_center->setHostIp(hostIp);
    m_center->setDstIp(sonarIp);
    m_center->f_setConnectStatusConnected();
    f_sendSonarLastSetting(true);
}

void SearchDev::f_reconnect()
{
    if (m_reconnecting)
        return;
    if (m_center->connectStatus() == InformationCenter::Connected)
        m_center->f_setConnectStatusNone();
    m_reconnecting = true;
    const QString sonarIp = m_cmd->sonarIp();
    const QString hostIp = m_cmd->hostIp();
    m_cmd->tryConnect(sonarIp, hostIp, this, [=](bool ok) {
        m_reconnecting = false;
        // Back as before, unless the operator has started a search or another
        // connection meanwhile.
        if (ok && !m_attempting && m_center->connectStatus() == InformationCenter::None)
            established(sonarIp, hostIp);
    });
}

void SearchDev::f_sendSonarLastSetting(bool first)
{
    if (first)
        m_settingsStep = 7;
    switch (m_settingsStep) {
    case 7:
        m_cmd->timeService();
        break;
    case 6:
        if (m_ini->gamma() > 0.1)
            m_cmd->gammaSetting(QString::number(m_ini->gamma(), 'g', 6));
        break;
    case 5:
        if (m_ini->brightness() != 0)
            m_cmd->luminSetting(QString::number(m_ini->brightness()));
        break;
    case 4:
        if (m_ini->curDist() > 0.1)
            m_cmd->maxSetting(QString::number(m_ini->curDist(), 'g', 6));
        break;
    case 2:
        m_cmd->ipAndPortSetting(m_center->hostIp(), m_center->hostUdpPort());
        break;
    case 1:
        m_cmd->txSetting(QStringLiteral("0"));
        break;
    default:
        break;
    }
    if (m_settingsStep > 0) {
        m_settingsTimer.start();
        --m_settingsStep;
    }
}
