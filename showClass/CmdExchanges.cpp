/*
 * Runs the head exchanges whose result arrives after the acknowledgement, on behalf of the
 * CmdDialog façade. Each request starts one of the façade's timers and sends through the
 * CmdChannel. A later reply is accepted only while that timer is still active. Version replies
 * reach onVersionInfo and short calibration results reach onShortResult. The time-out handlers
 * report failure to the façade through its signals.
 */
#include "CmdExchanges.h"

#include <QDebug>
#include <QTimer>

#include "CmdChannel.h"
#include "CmdDialog.h"
#include "OrvLog.h"

using namespace VoDovuzidEVE;

namespace {

// First little-endian words and fifth bytes of the head's short results.
constexpr quint32 kPressureZeroed = 0x4B4F001E;
constexpr quint32 kCompassDone = 0x4B4F0019;
constexpr quint32 kCompassFailed = 0x52450019;

} // namespace

// Keeps references to the façade and the channel, so both must outlive this object. The two timers
// are borrowed pointers.
CmdExchanges::CmdExchanges(CmdDialog& face, CmdChannel& channel, QTimer* waitTimer, QTimer* versionTimer,
                           Dialog dialog)
    : m_face(face),
      m_channel(channel),
      m_waitTimer(waitTimer),
      m_versionTimer(versionTimer),
      m_dialog(std::move(dialog))
{
}

void CmdExchanges::showWarning(const QString& title, const QString& text)
{
    m_dialog(title, text, true);
}

void CmdExchanges::showInformation(const QString& title, const QString& text)
{
    m_dialog(title, text, false);
}

void CmdExchanges::getVersionInfo()
{
    // Started at once, so that no heartbeat goes out while the reply is awaited.
    m_versionTimer->start();
    static const QByteArray kQuery = QByteArray("CMD") + char(VersionQuery);
    // On RetOk the timer keeps running and the reply arrives later through onVersionInfo. Any
    // other answer stops the timer, shows a warning and lifts the forbidden mask. A lost
    // connection also tells the façade it is disconnected.
    m_channel.expect(m_channel.link().writeFrame(kQuery), [this](const LinkAnswer& answer) {
        if (answer.ret == RetNotConnected) {
            m_versionTimer->stop();
            showWarning(tr("版本信息"), tr("连接已断开"));
            m_face.disconnected();
            emit m_face.sigCloseForbiddenMask();
        } else if (answer.ret != RetOk) {
            m_versionTimer->stop();
            showWarning(tr("版本信息"), tr("查询版本失败，请重试"));
            emit m_face.sigCloseForbiddenMask();
        }
    });
}

void CmdExchanges::onVersionInfo(const QString& text)
{
    // A reply that arrives after the time-out, or without a query, finds the timer stopped and is
    // dropped.
    if (m_versionTimer->isActive())
        versionReply(text);
}

void CmdExchanges::versionReply(const QString& text)
{
    m_versionTimer->stop();
    emit m_face.sigCloseForbiddenMask();
    showInformation(tr("版本信息"), text);
}

void CmdExchanges::versionTimeOut()
{
    emit m_face.sigCloseForbiddenMask();
    showWarning(tr("版本信息"), tr("查询版本号超时，请重试"));
}

void CmdExchanges::compassSetting()
{
    sendAwaitingResult(CompassCalibration, kCompassWaitMs);
}

void CmdExchanges::pressZeroSetting()
{
    sendAwaitingResult(PressureZero, kPressureWaitMs);
}

void CmdExchanges::sendAwaitingResult(MfCMDInfo code, int waitMs)
{
    // The result comes later as a short message (onShortResult) or not at all (timeOut).
    m_waitTimer->start(waitMs);
    // Only transport answers are handled here. The wait timer keeps running until a short result
    // or timeOut ends the wait.
    m_channel.send([code](MxForwardCMD& c) { return c.sendCMD(code); }, [this](const LinkAnswer& answer) {
        if (answer.ret == RetSendFailed)
            m_channel.closeLost(answer);
        if (answer.ret == RetNotAcknowledged)
            emit m_face.sigFailed();
    });
}

void CmdExchanges::onShortResult(const QByteArray& message)
{
    // A result nobody waits for any more (after the time-out) is dropped.
    if (m_waitTimer->isActive())
        setCompass(message);
}

void CmdExchanges::setCompass(QByteArray inMessage)
{
    if (inMessage.size() == 5) {
        quint32 word = 0;
        // Bytes 0..3 form a little-endian word: byte 3 ends in the top eight bits and byte 0 in
        // the bottom eight.
        for (int i = 3; i >= 0; --i)
            word = (word << 8) | static_cast<quint8>(inMessage[i]);
        const char fifth = inMessage[4];
        // sigCompassRes carries 2 for pressure zeroed, 1 for compass done and 0 for compass
        // failed. timeOut sends 3.
        if (word == kPressureZeroed && fifth == '\n')
            emit m_face.sigCompassRes(2);
        else if (word == kCompassDone && fifth == '\n')
            emit m_face.sigCompassRes(1);
        else if (word == kCompassFailed && fifth == 'R')
            emit m_face.sigCompassRes(0);
    }
    // The timer is stopped for any message. An unrecognised or wrong-sized result therefore also
    // ends the wait, and later results are dropped.
    m_waitTimer->stop();
}

void CmdExchanges::timeOut()
{
    emit m_face.sigCompassRes(3);
    m_waitTimer->stop();
}

void CmdExchanges::getParamInfo()
{
    m_channel.expect(m_channel.link().query(ParamQuery), [this](const LinkAnswer& answer) {
        if (answer.ret == RetSendFailed)
            m_channel.closeLost(answer);
        // Missing bytes read as 0, so a short reply logs zeros instead of reading past its end.
        const auto byteAt = [&](int i) { return i < answer.reply.size() ? int(quint8(answer.reply[i])) : 0; };
        qCDebug(lcCommand).nospace() << byteAt(31) << "   " << byteAt(32);
    });
}
