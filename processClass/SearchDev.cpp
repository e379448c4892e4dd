/*
 * Runs discovery and connection for the sonar heads. Answers from the UDP discovery object arrive
 * through f_recvDevPack, are collected in m_found and published sorted once per cycle. The
 * operator's pick becomes a numbered attempt, emitted as connectRequested. connectFinished matches
 * the outcome by number and hands it to attemptDone or reconnectDone, and both can end in
 * established and the timed push of saved settings. m_attempting, m_withdrawn and m_timedOut are
 * shared by the slots, the connect timer and the outcome handlers, so a give-up or time-out during
 * an attempt is settled only when that attempt's outcome arrives.
 */
#include "SearchDev.h"

#include <algorithm>

#include <QCollator>
#include <QDebug>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkInterface>

#include "UdpSerchDev.h"
#include "OrvLog.h"

SearchDev::SearchDev(QObject* parent)
    : QObject(parent), m_discovery(new UdpSerchDev(this))
{
    // All three timers are single-shot. onCycle re-arms the search cycle and each settings step
    // re-arms the push; the 2 s connect timer runs once per pick.
    m_cycleTimer.setInterval(3000);
    m_cycleTimer.setSingleShot(true);
    m_connectTimer.setInterval(2000);
    m_connectTimer.setSingleShot(true);
    m_settingsTimer.setInterval(200);
    m_settingsTimer.setSingleShot(true);

    // Queued, so each answer is handled later from this object's event loop, not inside the
    // discovery object's own call.
    connect(m_discovery, &UdpSerchDev::sigDeviceData, this, &SearchDev::f_recvDevPack, Qt::QueuedConnection);
    connect(&m_cycleTimer, &QTimer::timeout, this, &SearchDev::onCycle);
    connect(&m_connectTimer, &QTimer::timeout, this, &SearchDev::onConnectTimeout);
    // A time-out continues the push at its current step; only established() starts it from the
    // beginning.
    connect(&m_settingsTimer, &QTimer::timeout, this, [this] { f_sendSonarLastSetting(false); });
}

SearchDev::~SearchDev()
{
    m_discovery->stop();
}

QStringList SearchDev::publishedList(const QList<FoundDevice>& found)
{
    QStringList texts;
    for (const FoundDevice& d : found)
        texts << UdpSerchDev::deviceNameOf(d.record) + QLatin1Char('\n') + d.sonarIp;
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

QStringList SearchDev::hostAddresses()
{
    QStringList addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& netInterface : interfaces) {
        const auto entries = netInterface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            // Loopback is not filtered out, which is why setMachineryOn treats fewer than two
            // addresses, rather than zero, as no network.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip().toString());
        }
    }
    return addresses;
}

void SearchDev::rebuildSockets()
{
    m_discovery->rebuildSockets(hostAddresses());
}

void SearchDev::setMachineryOn(bool on)
{
    if (on) {
        m_machineryOn = true;
        // Stop before start, so switching on while already on restarts discovery.
        m_discovery->stop();
        m_discovery->start();
        const QStringList hosts = hostAddresses();
        if (hosts.size() < 2)
            emit tipsDialog(tr("提示"), tr("无网络"));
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
    // An attempt already handed to the command link cannot be recalled; marking it withdrawn makes
    // a late success close the link again in attemptDone.
    m_withdrawn = m_attempting;
    m_found.clear();
    emit searchedListChanged({});
}

void SearchDev::setSearching(bool on)
{
    if (on) {
        m_searching = true;
        m_found.clear();
        // The empty list is published at once, so heads from an earlier search do not linger in
        // the dialog.
        emit searchedListChanged({});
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
    // What is published is what answered during the last 3 s; clearing afterwards drops a head
    // that stops answering after one cycle.
    emit searchedListChanged(publishedList(m_found));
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
    // An answer from the chosen head completes the directed probe sent by setConnecting; the same
    // packet still goes into the search list below.
    if (m_connecting && inDevIp == m_targetIp)
        connectToDevice(inDevIp, inHostIp, inDevData);
    if (m_searching) {
        // Deduplicated by head address: within a cycle the first answer's record is kept and later
        // ones are dropped.
        const bool known = std::any_of(m_found.cbegin(), m_found.cend(),
                                       [&](const FoundDevice& d) { return d.sonarIp == inDevIp; });
        if (!known)
            m_found.append({inHostIp, inDevIp, inDevData});
    }
}

void SearchDev::setConnecting(bool inConnecting, const QString& inIp)
{
    if (!inConnecting) {
        m_connecting = false;
        m_targetIp.clear();
        m_connectTimer.stop();
        m_withdrawn = m_attempting;
        return;
    }
    m_targetIp = inIp;
    // The 2 s limit covers both the directed probe and the attempt; onConnectTimeout decides which
    // of them it ends.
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
    // No record of this head is in the list, so a probe aimed at its address is sent, and
    // f_recvDevPack connects when the answer arrives.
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
    emit connectFailed(m_targetIp);
    emit tip(tr("连接超时：") + m_targetIp);
    emit tipsDialog(tr("提示"), tr("连接失败"));
    m_connecting = false;
    m_targetIp.clear();
    m_connectTimer.stop();
}

void SearchDev::connectToDevice(const QString& sonarIp, const QString& hostIp, const QByteArray& record)
{
    // One attempt at a time; another answer of the head meanwhile changes nothing.
    if (m_attempting)
        return;
    // An open command link that is not uploading is closed first; during an upload it is left as
    // it is.
    const StationState state = station();
    if (state.linkOpen && !state.linkUploading) {
        emit closeLinkRequested();
        emit tipsDialog(tr("提示"), tr("断开并重新建立连接"));
    }
    m_attempting = true;
    m_withdrawn = false;
    m_timedOut = false;
    // Numbers start at 1 and only grow, so an outcome for a finished attempt never matches a later
    // one.
    const int number = m_nextAttempt++;
    m_attempts.append({number, false, sonarIp, hostIp, record});
    emit connectRequested(number, sonarIp, hostIp);
}

void SearchDev::connectFinished(int attempt, bool ok)
{
    const auto it = std::find_if(m_attempts.begin(), m_attempts.end(),
                                 [attempt](const Attempt& a) { return a.number == attempt; });
    if (it == m_attempts.end())
        return;
    const Attempt done = *it;
    // Erased before dispatch, so a second outcome with the same number finds nothing and is
    // ignored.
    m_attempts.erase(it);
    if (done.reconnect)
        reconnectDone(ok, done.sonarIp, done.hostIp);
    else
        attemptDone(ok, done.sonarIp, done.hostIp, done.record);
}

void SearchDev::attemptDone(bool ok, const QString& sonarIp, const QString& hostIp, const QByteArray& record)
{
    m_attempting = false;
    if (!ok) {
        emit connectFailed(sonarIp);
        if (m_timedOut)
            onConnectTimeout();
        return;
    }
    if (m_withdrawn) {
        // The operator gave the connection up while it was being made.
        emit closeLinkRequested();
        return;
    }
    // Success ends the search: timers, discovery and flags are reset and the found list is
    // emptied, which is why setConnecting copies the chosen entry first.
    m_connectTimer.stop();
    m_discovery->stop();
    m_machineryOn = false;
    m_searching = false;
    m_connecting = false;
    m_found.clear();
    emit deviceRecordChosen(record);
    established(sonarIp, hostIp);
}

void SearchDev::established(const QString& sonarIp, const QString& hostIp)
{
    emit connected(sonarIp, hostIp);
    // first=true restarts the push at step 7, even if an earlier push was still running.
    f_sendSonarLastSetting(true);
}

void SearchDev::f_reconnect()
{
    if (m_reconnecting)
        return;
    if (station().connected)
        emit linkLost();
    m_reconnecting = true;
    const StationState state = station();
    const int number = m_nextAttempt++;
    // A reconnection carries no record and uses the link's last successful addresses, not the
    // operator's target.
    m_attempts.append({number, true, state.linkSonarIp, state.linkHostIp, {}});
    emit connectRequested(number, state.linkSonarIp, state.linkHostIp);
}

void SearchDev::reconnectDone(bool ok, const QString& sonarIp, const QString& hostIp)
{
    m_reconnecting = false;
    // Back as before, unless the operator has started a search or another
    // connection meanwhile.
    if (ok && !m_attempting && station().notConnected)
        established(sonarIp, hostIp);
}

void SearchDev::f_sendSonarLastSetting(bool first)
{
    if (first)
        m_settingsStep = 7;
    const StationState state = station();
    // One step per call, from 7 down: time service, gamma, brightness, range, nothing at 3, data
    // destination, then transmit power "0". Each call above step 0 re-arms the 200 ms timer and
    // decrements, so eight calls take about 1.4 s, and the call at step 0 sends nothing and stops.
    switch (m_settingsStep) {
    case 7:
        emit timeServiceRequested();
        break;
    case 6:
        // Gamma or range at or below 0.1, or brightness 0, counts as unset and is skipped, but the
        // step still takes its 200 ms.
        if (state.gamma > 0.1)
            emit gammaRequested(QString::number(state.gamma, 'g', 6));
        break;
    case 5:
        if (state.brightness != 0)
            emit brightnessRequested(QString::number(state.brightness));
        break;
    case 4:
        if (state.range > 0.1)
            emit rangeRequested(QString::number(state.range, 'g', 6));
        break;
    case 2:
        emit dataDestinationRequested(state.dataHostIp, state.dataPort);
        break;
    case 1:
        emit txPowerRequested(QStringLiteral("0"));
        break;
    default:
        break;
    }
    if (m_settingsStep > 0) {
        m_settingsTimer.start();
        --m_settingsStep;
    }
}
