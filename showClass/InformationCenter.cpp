/*
 * Implements the shared state model's setters, connection-status helpers, worker-facing post
 * functions and small interface helpers. Nearly every write passes first through deferToOwnThread:
 * when it is called from another thread, the same call is queued to the model's thread and the
 * caller returns, so fields are only touched on that thread. Most setters use assignState, which
 * emits the change signal only when orvstate::sameValue reports a difference. setFrequency
 * compares exactly, while setStatusAndNotify and the DOA slots never compare. probeH264 runs a
 * one-time codec check on the global thread pool and returns the answer through a future
 * continuation.
 */
#include "InformationCenter.h"

#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFuture>
#include <QGuiApplication>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimeZone>

#include <memory>

#include "OrvLog.h"
#include "SearchDev.h"
#include "VideoFileWriter.h"

InformationCenter::InformationCenter(QObject* parent)
    : QObject(parent), m_deviceRecord(int(VoDovuzidEVE::kDeviceRecordSize), '\0')
{
}

void InformationCenter::setHorAngleReso(float value)
{
    // The queued lambda calls this same function on the model's thread, where deferToOwnThread
    // then returns false and the body runs.
    if (deferToOwnThread([this, value] { setHorAngleReso(value); }))
        return;
    // Below 3 degrees the header carries the resolution of one beam.
    if (m_packType == VoDovuzidEVE::PacketType::BeamData && value < 3)
        value *= static_cast<float>(m_numPerRow);
    assignState(m_horAngleReso, value, &InformationCenter::horAngleResoChanged);
}

void InformationCenter::setBrightness(int value)
{
    if (deferToOwnThread([this, value] { setBrightness(value); }))
        return;
    // Logs only when the value actually changed.
    if (assignState(m_brightness, value, &InformationCenter::brightnessChanged))
        ORV_LOG_REPEATED(lcState, QtDebugMsg, QStringLiteral("设置亮度：") + QString::number(value));
}

void InformationCenter::setBrightnessBase(int value)
{
    if (deferToOwnThread([this, value] { setBrightnessBase(value); }))
        return;
    if (assignState(m_brightnessBase, value, &InformationCenter::brightnessBaseChanged))
        qCDebug(lcState).noquote().nospace() << "设置 亮度：" << value;
}

void InformationCenter::setMaxRange(float value)
{
    if (deferToOwnThread([this, value] { setMaxRange(value); }))
        return;
    if (assignState(m_maxRange, value, &InformationCenter::maxRangeChanged))
        ORV_LOG_REPEATED(lcState, QtDebugMsg, QStringLiteral("设置最大距离限制：") + QString::number(value));
}

void InformationCenter::setFrequency(float value)
{
    if (deferToOwnThread([this, value] { setFrequency(value); }))
        return;
    // Follows the work mode of every frame header: summed.
    ORV_LOG_REPEATED(lcState, QtDebugMsg, QStringLiteral("设置频率：") + QString::number(value));
    // Exact: work-mode frequencies may lie closer together than the relative
    // tolerance of the other reals. A NaN never equals itself, so it counts as a change.
    if (m_frequency == value)
        return;
    m_frequency = value;
    Q_EMIT frequencyChanged();
}

void InformationCenter::setConnectStatus(InformationCenter::ConnectStatus value)
{
    if (deferToOwnThread([this, value] { setConnectStatus(value); }))
        return;
    // Through assignState, writing the current status again emits nothing, unlike
    // setStatusAndNotify.
    assignState(m_connectStatus, value, &InformationCenter::connectStatusChanged);
}

void InformationCenter::setStatusAndNotify(ConnectStatus value)
{
    if (deferToOwnThread([this, value] { setStatusAndNotify(value); }))
        return;
    // The interface's reaction to a status write has to run every time.
    m_connectStatus = value;
    Q_EMIT connectStatusChanged();
}

void InformationCenter::f_setConnectStatusNone()
{
    // Each interface call emits connectStatusChanged, even when the status is already None.
    setStatusAndNotify(None);
}

void InformationCenter::f_setConnectStatusTryConnect()
{
    setStatusAndNotify(TryConnect);
}

void InformationCenter::f_setConnectStatusConnected()
{
    setStatusAndNotify(Connected);
}

// The interface passes the status it sees, but the model's own status decides.
bool InformationCenter::f_connectStatusIsNone(InformationCenter::ConnectStatus inConnectStatus) const
{
    Q_UNUSED(inConnectStatus)
    return m_connectStatus == None;
}

bool InformationCenter::f_connectStatusIsTryConnect(InformationCenter::ConnectStatus inConnectStatus) const
{
    Q_UNUSED(inConnectStatus)
    return m_connectStatus == TryConnect;
}

bool InformationCenter::f_connnectStatusIsConnected(InformationCenter::ConnectStatus inConnectStatus) const
{
    Q_UNUSED(inConnectStatus)
    return m_connectStatus == Connected;
}

void InformationCenter::slotsIsDoaData(bool dataType)
{
    if (deferToOwnThread([this, dataType] { slotsIsDoaData(dataType); }))
        return;
    // The DOA slots assign and emit with no comparison, so every call notifies.
    m_isDoaData = dataType;
    Q_EMIT isDoaDataChanged();
}

void InformationCenter::slotsDoaFre(float min, float max)
{
    if (deferToOwnThread([this, min, max] { slotsDoaFre(min, max); }))
        return;
    // Each bound is emitted right after its own assignment, so a doaMinFreChanged listener still
    // sees the previous maximum.
    m_doaMinFre = min;
    Q_EMIT doaMinFreChanged();
    m_doaMaxFre = max;
    Q_EMIT doaMaxFreChanged();
}

void InformationCenter::slotsDoaAngle(float min, float max)
{
    if (deferToOwnThread([this, min, max] { slotsDoaAngle(min, max); }))
        return;
    m_doaMinAngle = min;
    Q_EMIT doaMinAngleChanged();
    m_doaMaxAngle = max;
    Q_EMIT doaMaxAngleChanged();
}

void InformationCenter::postTipsCMD(const QString& inMsg)
{
    // Either path emits on the model's thread: queued inside the lambda, or directly when the
    // caller is already there.
    if (!deferToOwnThread([this, inMsg] { Q_EMIT sigTipsCMD(inMsg); }))
        Q_EMIT sigTipsCMD(inMsg);
}

void InformationCenter::postUpdateAvoidCollisionMsgs(const QString& inMsgs)
{
    if (!deferToOwnThread([this, inMsgs] { Q_EMIT sigUpdateAvoidCollisionMsgs(inMsgs); }))
        Q_EMIT sigUpdateAvoidCollisionMsgs(inMsgs);
}

void InformationCenter::postCurFrame(const QString& inCurFrame)
{
    if (!deferToOwnThread([this, inCurFrame] { Q_EMIT sigCurFrame(inCurFrame); }))
        Q_EMIT sigCurFrame(inCurFrame);
}

void InformationCenter::postTotalFrame(const QString& inTotalFrame)
{
    if (!deferToOwnThread([this, inTotalFrame] { Q_EMIT sigTotalFrame(inTotalFrame); }))
        Q_EMIT sigTotalFrame(inTotalFrame);
}

void InformationCenter::postDBToMP4ChangedRatio(double inRatio)
{
    if (!deferToOwnThread([this, inRatio] { Q_EMIT sigDBToMP4ChangedRatio(inRatio); }))
        Q_EMIT sigDBToMP4ChangedRatio(inRatio);
}

QStringList InformationCenter::f_getHostIpAddrs() const
{
    return SearchDev::hostAddresses();
}

QString InformationCenter::suggestedSaveFileName() const
{
    // Uses the local date in yyyyMMdd form; the trailing underscore is left for whatever the
    // operator appends.
    return m_deviceName + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
        + QLatin1Char('_');
}

QUrl InformationCenter::workingFolder() const
{
    // The process's current directory at the time of the call.
    return QUrl::fromLocalFile(QDir::currentPath());
}

void InformationCenter::f_setSaveFileNameToClipboard()
{
    const QString text = suggestedSaveFileName();
    qCDebug(lcState).noquote().nospace() << "复制到剪贴板的值：" << text;
    // Only a GUI application has a clipboard.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
}

QString InformationCenter::fGetBeiJingTimeFromUTC(quint64 inUTCTime) const
{
    // A fixed UTC+8 offset with no daylight rules, built once; the input is milliseconds since the
    // epoch.
    static const QTimeZone beijing(8 * 3600);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(inUTCTime), beijing)
        .toString(QStringLiteral("yy/MM/dd hh:mm:ss"));
}

QString InformationCenter::fToFixedRemoveInvalidZeroAndDot(double inNumber, int inPrecision) const
{
    // For example, 2.5 with precision 3 gives "2.500", then "2.5"; 3.0 gives "3.000", then "3."
    // and finally "3".
    QString text = QString::number(inNumber, 'f', inPrecision);
    // Without a dot there is no fraction, and trimming would wrongly turn "100" into "1".
    if (!text.contains(QLatin1Char('.'))) {
        // Scale labels of every frame come through here.
        ORV_LOG_REPEATED(lcState, QtDebugMsg, QStringLiteral("没有小数点不进行任何处理"));
        return text;
    }
    static const QRegularExpression trailingZeros(QStringLiteral("0*$"));
    text.remove(trailingZeros);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void InformationCenter::probeH264()
{
    // The flag is set before the work starts, so a second call while the probe is still running
    // does nothing.
    if (m_h264Probed)
        return;
    m_h264Probed = true;
    // Shared ownership keeps the promise alive for both the pool task and the continuation,
    // whichever finishes last.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Dropped with the model if it goes first.
    promise->future().then(this, [this](bool available) {
        // The continuation runs on the model's thread because of the context object, so this write
        // keeps the no-lock rule.
        m_h264Available = available;
        Q_EMIT h264AvailableChanged();
    });
    QThreadPool::globalInstance()->start([promise] {
        // The codec check runs on a pool thread, so the interface thread never waits for it.
        promise->addResult(VideoFileWriter::isAvailable(VideoFileWriter::Codec::H264));
        promise->finish();
    });
}
