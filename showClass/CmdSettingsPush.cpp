/*
 * Turns each of the operator's settings into one command to the head and reports the head's answer
 * as a feedback line on the façade. Several methods first compare the new value with the
 * packageInfo the owner keeps current and return without sending when it already matches. The rest
 * send straight away; in the answer callback the channel settles the result before the feedback
 * line is emitted. Enumerated settings name their value through the tables below. The range is the
 * one two-step setting: maxSetting may first let the head choose the cycle and start m_rangeTimer,
 * and timeOut1 then sends the range kept in m_pendingRange.
 */
#include "CmdSettingsPush.h"

#include <cmath>

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include "CmdChannel.h"
#include "CmdDialog.h"
#include "OrvLog.h"

using namespace VoDovuzidEVE;

namespace {

// The façade's own names of the index values, used in the feedback lines.
const char* const kSyncNames[] = {"Inter-Sync", "External-Sync", "One-Sync", "Out-Sync"};
// Indexed by the signal mode value the head takes, so the order here must match the head's
// numbering; index 3 prints as "CHIRP 3.2ms".
const char* const kSignalNames[] = {"Auto",        "CW 30us",     "CHIRP 1.6ms", "CHIRP 3.2ms", "CHIRP 6.4ms",
                                    "CW 10us",     "CHIRP 1.0ms", "CHIRP 2.5ms", "CW 5us"};
// Marked for translation under the façade's context; nameOf translates them at call time, not
// here.
const char* const kTvgNames[] = {QT_TRANSLATE_NOOP("CmdDialog", "淡-浅"),     QT_TRANSLATE_NOOP("CmdDialog", "海-浅"),
                                 QT_TRANSLATE_NOOP("CmdDialog", "淡-中等深"), QT_TRANSLATE_NOOP("CmdDialog", "海-中等深"),
                                 QT_TRANSLATE_NOOP("CmdDialog", "淡-深"),     QT_TRANSLATE_NOOP("CmdDialog", "海-深"),
                                 QT_TRANSLATE_NOOP("CmdDialog", "固定C=15"),  QT_TRANSLATE_NOOP("CmdDialog", "固定C=30")};
const char* const kSourceNames[] = {"Beam", "Demodulation", "Uncompressed", "PNG", "JPG"};
const char* const kWindowNames[] = {"Rectangle", "Chebyshev 30dB", "Chebyshev 50dB", "Chebyshev 80dB", "Hamming"};

// Fallback texts that nameOf uses when an index lies outside its table.
const char* const kUnknown = QT_TRANSLATE_NOOP("CmdDialog", "未知");
const char* const kUnknownSync = QT_TRANSLATE_NOOP("CmdDialog", "未定义的同步模式");
const char* const kUnknownSource = QT_TRANSLATE_NOOP("CmdDialog", "未定义的图像类型");

// N is the table's length, taken from the array type, so adding a name to a table widens the
// accepted range with no other change.
template <std::size_t N>
QString nameOf(const char* const (&names)[N], int index, const char* other)
{
    // A negative index or one at or past N picks the fallback text; with the five window names,
    // index 5 gives kUnknown.
    const char* name = (index >= 0 && index < static_cast<int>(N)) ? names[index] : other;
    // The English table names have no translation entries of their own, and
    // QCoreApplication::translate returns the source text unchanged in that case.
    return QCoreApplication::translate("CmdDialog", name);
}

QString trueFalse(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Strictly below the tolerance: with 0.01, values 0.01 apart count as different and are sent.
bool near(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

} // namespace

// m_current is held by reference, so every skip check reads the packageInfo as it stands when the
// setting is made, not as it stood at construction.
CmdSettingsPush::CmdSettingsPush(CmdDialog& face, CmdChannel& channel, const packageInfo& current,
                                 QTimer* rangeTimer, std::function<void()> pauseHeartbeat)
    : m_face(face),
      m_channel(channel),
      m_current(current),
      m_rangeTimer(rangeTimer),
      m_pauseHeartbeat(std::move(pauseHeartbeat))
{
}

void CmdSettingsPush::syncSetting(int index)
{
    // The index is narrowed to one byte, so values outside 0 to 255 wrap; this holds for every
    // uint8_t setting below.
    m_channel.send(CmdChannel::sending(SyncMode, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置同步模式失败"));
        emit m_face.sig_cmdMsg(tr("设置同步模式：") + nameOf(kSyncNames, index, kUnknownSync));
        qCDebug(lcCommand) << "同步模式：" << index;
    });
}

void CmdSettingsPush::sigModeSetting(int index)
{
    // An unchanged signal mode sends nothing and gives no feedback line.
    if (index == m_current.sigModel)
        return;
    m_channel.send(CmdChannel::sending(SignalMode, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置信号模式失败"));
        emit m_face.sig_cmdMsg(tr("设置信号模式：") + nameOf(kSignalNames, index, kUnknown));
        qCDebug(lcCommand) << "信号模式：" << index;
    });
}

void CmdSettingsPush::ntvgSetting(QString value)
{
    // A text that is not a number gives 0, so it is skipped whenever the current preset is 0.
    const int preset = value.toInt();
    if (preset == m_current.TVGSet)
        return;
    // The head may take a while to apply a TVG change.
    m_pauseHeartbeat();
    // The heartbeat is paused before the send, so the pause is in place when the head starts
    // applying the preset.
    m_channel.send(CmdChannel::sending(TvgPreset, static_cast<uint8_t>(preset)), [this, preset](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置tvg失败"));
        emit m_face.sig_cmdMsg(tr("设置tvg：") + nameOf(kTvgNames, preset, kUnknown));
        qCDebug(lcCommand) << "TVG设置：" << preset;
    });
}

void CmdSettingsPush::winSetting(int index)
{
    // An unchanged window function sends nothing and gives no feedback line.
    if (index == m_current.windowFunc)
        return;
    m_channel.send(CmdChannel::sending(WindowFunction, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置窗函数失败"));
        emit m_face.sig_cmdMsg(tr("设置窗函数：") + nameOf(kWindowNames, index, kUnknown));
        qCDebug(lcCommand) << "窗函数：" << index;
    });
}

void CmdSettingsPush::dataSetting(int index)
{
    // Sent even when unchanged; there is no skip check against the current frame.
    m_channel.send(CmdChannel::sending(DataSource, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("上传数据源失败："));
        emit m_face.sig_cmdMsg(tr("上传数据源：") + nameOf(kSourceNames, index, kUnknownSource));
        qCDebug(lcCommand) << "上传数据源：" << index;
    });
}

void CmdSettingsPush::dynImproveSetting(int value)
{
    // Any nonzero value reads as true in the feedback line, yet the value itself goes to the head
    // as one byte.
    if (value == m_current.dynImprove)
        return;
    m_channel.send(CmdChannel::sending(DynamicImprove, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置动态改善失败"));
        emit m_face.sig_cmdMsg(tr("设置动态改善：") + trueFalse(value != 0));
        qCDebug(lcCommand) << "动态改善：" << value;
    });
}

void CmdSettingsPush::switchWorkMode(int value)
{
    // The feedback line shows the raw mode number; no name table exists for work modes.
    if (value == m_current.workMode)
        return;
    m_channel.send(CmdChannel::sending(WorkMode, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置工作模式失败"));
        emit m_face.sig_cmdMsg(tr("设置工作模式：") + QString::number(value));
        qCDebug(lcCommand) << "切换工作模式：" << value;
    });
}

void CmdSettingsPush::medianFilter(int choice)
{
    // Sent every time; the choice is shown as its number.
    m_channel.send(CmdChannel::sending(MedianFilter, static_cast<uint8_t>(choice)), [this, choice](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置中值滤波失败"));
        emit m_face.sig_cmdMsg(tr("中值滤波：") + QString::number(choice));
        qCDebug(lcCommand) << "中值滤波：" << choice;
    });
}

void CmdSettingsPush::setUdpSendFlag(int flag)
{
    // The interface passes 0 for "upload"; the head takes 1 for it.
    const bool upload = flag == 0;
    m_channel.send(CmdChannel::sending(UdpUpload, static_cast<uint8_t>(upload ? 1 : 0)), [this, upload](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置udp数据上传失败"));
        emit m_face.sig_cmdMsg(tr("设置udp数据上传：") + trueFalse(upload));
        qCDebug(lcCommand) << "udp数据上传：" << upload;
    });
}

void CmdSettingsPush::startSetting(int value)
{
    // The feedback text is left empty, so only the channel's own handling reports a failure here.
    m_channel.send(CmdChannel::sending(Start, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, QString());
        // The façade learns whether the head acknowledged, separately from the feedback line.
        emit m_face.sigStartAnswered(value, a.ret == RetOk);
        // Values other than 0 and 1 are still sent but produce no feedback line.
        if (value == 1)
            emit m_face.sig_cmdMsg(tr("启动"));
        else if (value == 0)
            emit m_face.sig_cmdMsg(tr("停止启动"));
        qCDebug(lcCommand) << "启动：" << value;
    });
}

void CmdSettingsPush::passiveDetection(int choice)
{
    m_channel.send(CmdChannel::sending(PassiveDetection, static_cast<uint8_t>(choice)), [this, choice](const LinkAnswer& a) {
        // This answer is not passed to settleStandard; a not-acknowledged result emits sigFailed
        // and every other result goes straight on to the feedback line.
        if (a.ret == RetNotAcknowledged)
            emit m_face.sigFailed();
        if (choice == 1)
            emit m_face.sig_cmdMsg(tr("被动检测"));
        else if (choice == 0)
            emit m_face.sig_cmdMsg(tr("停止被动检测"));
        qCDebug(lcCommand) << "被动检测：" << choice;
    });
}

void CmdSettingsPush::txSetting(QString value)
{
    // The text is converted to one byte for the head, while the feedback line shows the operator's
    // text as typed.
    m_channel.send(CmdChannel::sending(TxPower, static_cast<uint8_t>(value.toInt())), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, QString());
        emit m_face.sig_cmdMsg(tr("设置发射功率：") + value);
        qCDebug(lcCommand) << "设置发射功率" << value;
    });
}

void CmdSettingsPush::luminSetting(QString value)
{
    const int level = value.toInt();
    // The brightness is compared as an integer, so "40" and "040" count as the same level.
    if (level == m_current.brightness)
        return;
    m_channel.send(CmdChannel::sending(Brightness, static_cast<uint8_t>(level)), [this, value, level](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置亮度失败"));
        emit m_face.sig_cmdMsg(tr("设置亮度：") + value);
        qCDebug(lcCommand) << "亮度：" << level;
    });
}

void CmdSettingsPush::faesaModeSetting(QString inarg)
{
    // Parsed as unsigned 16 bits and then cut to one byte; "300" reaches the head as 44.
    const auto mode = static_cast<uint8_t>(inarg.toUShort());
    m_channel.send(CmdChannel::sending(AesaMode, mode), [this, inarg, mode](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置垂直开角模式失败"));
        emit m_face.sig_cmdMsg(tr("设置垂直开角模式：") + inarg);
        qCDebug(lcCommand) << "垂直开角模式：" << mode;
    });
}

void CmdSettingsPush::delaySetting(QString value)
{
    // Sent as a float, with no skip check against the current frame.
    m_channel.send(CmdChannel::sending(SyncDelay, value.toFloat()), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置同步延迟失败"));
        emit m_face.sig_cmdMsg(tr("设置同步延迟：") + value);
        qCDebug(lcCommand) << "同步延迟：" << value;
    });
}

void CmdSettingsPush::speedSetting(QString value)
{
    m_channel.send(CmdChannel::sending(SoundSpeed, value.toFloat()), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置声速失败"));
        emit m_face.sig_cmdMsg(tr("设置声速：") + value);
        qCDebug(lcCommand) << "声速设置：" << value;
    });
}

void CmdSettingsPush::distResSetting(QString value)
{
    // The operator's value is in thousandths of the head's unit: "20" becomes 0.02, and it is
    // skipped when within 0.001 of distReso.
    const float metres = value.toFloat() * 0.001f;
    if (near(metres, m_current.distReso, 0.001f))
        return;
    m_channel.send(CmdChannel::sending(RangeResolution, metres), [this, value, metres](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置距离分辨率失败"));
        emit m_face.sig_cmdMsg(tr("设置距离分辨率：") + value);
        qCDebug(lcCommand) << "距离分辨率: " << metres;
    });
}

void CmdSettingsPush::angleResSetting(QString value)
{
    // The angle is sent unchanged, and skipped when within 0.01 of horAngleReso.
    const float degrees = value.toFloat();
    if (near(degrees, m_current.horAngleReso, 0.01f))
        return;
    m_channel.send(CmdChannel::sending(AngleResolution, degrees), [this, value, degrees](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置角度分辨率失败"));
        emit m_face.sig_cmdMsg(tr("设置角度分辨率：") + value);
        qCDebug(lcCommand) << "开角：" << degrees;
    });
}

void CmdSettingsPush::gammaSetting(QString value)
{
    m_channel.send(CmdChannel::sending(Gamma, value.toFloat()), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置伽马系数失败"));
        emit m_face.sig_cmdMsg(tr("设置伽马系数：") + value);
        qCDebug(lcCommand) << "伽马系数：" << value;
    });
}

void CmdSettingsPush::realFcSetting(QString value)
{
    // Multiplied by 1000 before sending: "450" goes out as 450000, while the feedback line keeps
    // "450".
    const float hertz = value.toFloat() * 1000.0f;
    m_channel.send(CmdChannel::sending(CentreFrequency, hertz), [this, value, hertz](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置频率失败"));
        emit m_face.sig_cmdMsg(tr("设置频率：") + value);
        qCDebug(lcCommand) << "频率设置：" << hertz;
    });
}

void CmdSettingsPush::doaFcSetting(QString doaFc)
{
    // Same scaling as realFcSetting: "30" becomes 30000.
    const float hertz = doaFc.toFloat() * 1000.0f;
    m_channel.send(CmdChannel::sending(DoaFrequency, hertz), [this, doaFc, hertz](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置被动检测频率失败"));
        emit m_face.sig_cmdMsg(tr("设置被动检测频率：") + doaFc);
        qCDebug(lcCommand) << "被动检测频率：" << hertz;
    });
}

void CmdSettingsPush::verAngle(QString value)
{
    m_channel.send(CmdChannel::sending(VerticalAngle, value.toFloat()), [this, value](const LinkAnswer& a) {
        // The channel gets both the failure text and the feedback text here, so this callback
        // emits no feedback line of its own.
        m_channel.settleFeedbackFirst(a, tr("设置垂直开角失败"), tr("设置垂直开角：") + value);
        qCDebug(lcCommand) << "设置垂直开角：" << value;
    });
}

void CmdSettingsPush::trx25DDirectionAngle(QString value)
{
    m_channel.send(CmdChannel::sending(Trx25DDirectionAngle, value.toFloat()), [this, value](const LinkAnswer& a) {
        m_channel.settleFeedbackFirst(a, tr("设置trx25DDirectionAngle失败"), tr("设置trx25DDirectionAngle：") + value);
        qCDebug(lcCommand) << "trx25DDirectionAngle：" << value;
    });
}

void CmdSettingsPush::adtvgSetting(QString a, QString b, QString c)
{
    const float va = a.toFloat();
    const float vb = b.toFloat();
    const float vc = c.toFloat();
    // The three coefficients are sent together as soon as any one of them differs from the frame's
    // value by 0.01 or more.
    if (near(va, m_current.TVGA, 0.01f) && near(vb, m_current.TVGB, 0.01f) && near(vc, m_current.TVGC, 0.01f))
        return;
    m_pauseHeartbeat();
    m_channel.send(CmdChannel::sending(AdvancedTvg, va, vb, vc), [=](const LinkAnswer& answer) {
        m_channel.settleStandard(answer, tr("设置高级TVG失败"));
        emit m_face.sig_cmdMsg(tr("设置高级TVG：") + a + QStringLiteral("  ") + b + QStringLiteral("  ") + c);
        qCDebug(lcCommand) << "TVG高级：" << va << vb << vc;
    });
}

void CmdSettingsPush::firNSetting(QString inFirN)
{
    // Values above 65535 are cut to 16 bits.
    const auto n = static_cast<uint16_t>(inFirN.toUInt());
    m_channel.send(CmdChannel::sending(FirN, n), [this, inFirN, n](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置firN失败"));
        emit m_face.sig_cmdMsg(tr("设置firN：") + inFirN);
        qCDebug(lcCommand) << "firN设置：" << n;
    });
}

void CmdSettingsPush::detectionThreshold(QString choice)
{
    // The head takes the threshold as one byte, and how the operator's value
    // maps onto it is not settled, so nothing is sent.
    qCDebug(lcCommand) << "检测阈值" << choice;
}

void CmdSettingsPush::periodSetting(QString value)
{
    // Skipped when the cycle is already in use, and also when the frame reports no positive range,
    // since the check below divides that range.
    const float cycle = value.toFloat();
    if (near(cycle, m_current.workCycle, 0.0001f) || !(m_current.maxDist > 0))
        return;
    // The cycle must cover the two-way travel time of the range at 1500 m/s;
    // below 0.0001 the head chooses the cycle itself.
    if (cycle > m_current.maxDist / 750.0f || cycle < 0.0001f) {
        m_channel.send(CmdChannel::sending(WorkCycle, cycle), [this, value, cycle](const LinkAnswer& a) {
            m_channel.settleStandard(a, tr("设置工作周期失败"));
            emit m_face.sig_cmdMsg(tr("设置工作周期：") + value);
            qCDebug(lcCommand) << "工作周期：" << cycle;
        });
        return;
    }
    // A rejected cycle sends nothing; the façade gets the cycle still in use so that it can show
    // it again.
    emit m_face.sigErrCirSet(m_current.workCycle);
    emit m_face.sig_cmdMsg(tr("工作周期设置有误，请重新设置"));
}

void CmdSettingsPush::maxSetting(QString value)
{
    // Kept in the member because timeOut1 sends it after the head has chosen a cycle.
    m_pendingRange = value.toFloat();
    if (near(m_pendingRange, m_current.maxDist, 0.01f))
        return;
    qCDebug(lcCommand) << "最大距离：" << m_pendingRange;
    // With a cycle of 0.2 the limit is 150: a range of 100 is sent at once, while a range of 200
    // takes the two-step path below.
    if (m_current.workCycle * 750.0f > m_pendingRange) {
        m_channel.send(CmdChannel::sending(MaxRange, m_pendingRange), [this, value](const LinkAnswer& a) {
            m_channel.settleStandard(a, tr("设置作用距离失败"));
            emit m_face.sig_cmdMsg(tr("设置作用距离：") + value);
        });
        return;
    }
    // The current cycle is too short for the new range: let the head choose
    // the cycle first, then send the range once it has.
    m_channel.send(CmdChannel::sending(WorkCycle, 0.0f), [this](const LinkAnswer& a) {
        if (a.ret == RetSendFailed) {
            m_channel.closeLost(a);
            emit m_face.sig_cmdMsg(tr("设置周期失败") + QStringLiteral("0"));
        } else if (a.ret == RetNotAcknowledged) {
            emit m_face.sigFailed();
        }
        // The timer starts whatever the answer was, so timeOut1 runs even after a failed cycle
        // command.
        m_rangeTimer->start();
    });
}

void CmdSettingsPush::timeOut1()
{
    // Stopped first, so the second step runs once for each timeout.
    m_rangeTimer->stop();
    // Six significant digits, so 123.5 reads "123.5" in the feedback line.
    const QString range = QString::number(m_pendingRange, 'g', 6);
    m_channel.send(CmdChannel::sending(MaxRange, m_pendingRange), [this, range](const LinkAnswer& a) {
        if (a.ret == RetSendFailed) {
            m_channel.closeLost(a);
            emit m_face.sig_cmdMsg(tr("设置作用距离失败") + range);
        } else if (a.ret == RetNotAcknowledged) {
            emit m_face.sigFailed();
        }
        emit m_face.sig_cmdMsg(tr("设置作用距离：") + range);
    });
}
