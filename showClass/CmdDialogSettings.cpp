/*
 * Turns each settings control of the sonar dialog into one command to the head. A handler converts
 * the control's text or index into the payload type the command expects. Many handlers return
 * early when the value equals the one already in m_curInfo. The handler then passes a command
 * closure and an answer callback to send. The callback takes the head's LinkAnswer, passes it to a
 * settle helper with the failure text, and then reports the new value through sig_cmdMsg and the
 * command log. Range and work cycle are coupled: maxSetting may first reset the cycle and leave
 * sending the range to timeOut1, which m_rangeTimer triggers.
 */
#include "CmdDialog.h"

#include <cmath>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QStringList>
#include <QTimer>
#include "OrvLog.h"

using namespace VoDovuzidEVE;

namespace {

// The façade's own names of the index values, used in the feedback lines.
const char* const kSyncNames[] = {"Inter-Sync", "External-Sync", "One-Sync", "Out-Sync"};
const char* const kSignalNames[] = {"Auto",        "CW 30us",     "CHIRP 1.6ms", "CHIRP 3.2ms", "CHIRP 6.4ms",
                                    "CW 10us",     "CHIRP 1.0ms", "CHIRP 2.5ms", "CW 5us"};
// These labels are marked with QT_TRANSLATE_NOOP so they are extracted under the CmdDialog
// context, where nameOf looks them up. The unmarked English tables come back from translate
// unchanged unless a translation exists for them.
const char* const kTvgNames[] = {QT_TRANSLATE_NOOP("CmdDialog", "淡-浅"),     QT_TRANSLATE_NOOP("CmdDialog", "海-浅"),
                                 QT_TRANSLATE_NOOP("CmdDialog", "淡-中等深"), QT_TRANSLATE_NOOP("CmdDialog", "海-中等深"),
                                 QT_TRANSLATE_NOOP("CmdDialog", "淡-深"),     QT_TRANSLATE_NOOP("CmdDialog", "海-深"),
                                 QT_TRANSLATE_NOOP("CmdDialog", "固定C=15"),  QT_TRANSLATE_NOOP("CmdDialog", "固定C=30")};
const char* const kSourceNames[] = {"Beam", "Demodulation", "Uncompressed", "PNG", "JPG"};
const char* const kWindowNames[] = {"Rectangle", "Chebyshev 30dB", "Chebyshev 50dB", "Chebyshev 80dB", "Hamming"};

const char* const kUnknown = QT_TRANSLATE_NOOP("CmdDialog", "未知");
const char* const kUnknownSync = QT_TRANSLATE_NOOP("CmdDialog", "未定义的同步模式");
const char* const kUnknownSource = QT_TRANSLATE_NOOP("CmdDialog", "未定义的图像类型");

// Checks the index against the length N, which is deduced from the table. For example, index 9 on
// the nine signal names, or -1, yields the fallback text. The chosen text is then translated in
// the CmdDialog context.
template <std::size_t N>
QString nameOf(const char* const (&names)[N], int index, const char* other)
{
    const char* name = (index >= 0 && index < static_cast<int>(N)) ? names[index] : other;
    return QCoreApplication::translate("CmdDialog", name);
}

QString trueFalse(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The comparison is strict, so a difference exactly equal to the tolerance counts as a change and
// the setting is sent.
bool near(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

// Four dotted decimal numbers 0..255 in reading order; false for anything else.
bool parseAddress(const QString& text, uint8_t out[4])
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

// The command that sends code with the given payload; the payload's types
// choose the client's overload.
template <typename... Payload>
CommandLink::Command sending(MfCMDInfo code, Payload... payload)
{
    // Captures the code and payload by value, so the closure can run after the caller returns. The
    // static_casts at the call sites fix the payload types, and with them which sendCMD overload
    // runs.
    return [=](MxForwardCMD& c) { return c.sendCMD(code, payload...); };
}

} // namespace

// Unlike the signal mode, the sync mode is sent even when the index equals the current mode.
void CmdDialog::syncSetting(int index)
{
    send(sending(SyncMode, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        settleStandard(a, tr("设置同步模式失败"));
        emit sig_cmdMsg(tr("设置同步模式：") + nameOf(kSyncNames, index, kUnknownSync));
        qCDebug(lcCommand) << "同步模式：" << index;
    });
}

void CmdDialog::sigModeSetting(int index)
{
    // Reselecting the mode the head already reports sends nothing.
    if (index == m_curInfo.sigModel)
        return;
    send(sending(SignalMode, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        settleStandard(a, tr("设置信号模式失败"));
        emit sig_cmdMsg(tr("设置信号模式：") + nameOf(kSignalNames, index, kUnknown));
        qCDebug(lcCommand) << "信号模式：" << index;
    });
}

void CmdDialog::ntvgSetting(QString value)
{
    // Text that is not a number gives 0 from toInt, which is then compared and sent as preset 0.
    const int preset = value.toInt();
    if (preset == m_curInfo.TVGSet)
        return;
    // The head may take a while to apply a TVG change.
    pauseHeartbeat();
    send(sending(TvgPreset, static_cast<uint8_t>(preset)), [this, preset](const LinkAnswer& a) {
        settleStandard(a, tr("设置tvg失败"));
        emit sig_cmdMsg(tr("设置tvg：") + nameOf(kTvgNames, preset, kUnknown));
        qCDebug(lcCommand) << "TVG设置：" << preset;
    });
}

void CmdDialog::winSetting(int index)
{
    if (index == m_curInfo.windowFunc)
        return;
    send(sending(WindowFunction, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        settleStandard(a, tr("设置窗函数失败"));
        emit sig_cmdMsg(tr("设置窗函数：") + nameOf(kWindowNames, index, kUnknown));
        qCDebug(lcCommand) << "窗函数：" << index;
    });
}

void CmdDialog::dataSetting(int index)
{
    send(sending(DataSource, static_cast<uint8_t>(index)), [this, index](const LinkAnswer& a) {
        settleStandard(a, tr("上传数据源失败："));
        emit sig_cmdMsg(tr("上传数据源：") + nameOf(kSourceNames, index, kUnknownSource));
        qCDebug(lcCommand) << "上传数据源：" << index;
    });
}

void CmdDialog::dynImproveSetting(int value)
{
    if (value == m_curInfo.dynImprove)
        return;
    send(sending(DynamicImprove, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        settleStandard(a, tr("设置动态改善失败"));
        // Any nonzero value is reported as true.
        emit sig_cmdMsg(tr("设置动态改善：") + trueFalse(value != 0));
        qCDebug(lcCommand) << "动态改善：" << value;
    });
}

void CmdDialog::dhcpFlay(int value)
{
    send(sending(StaticIpEnable, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        settleStandard(a, tr("设置静态IP使能失败"));
        // Only positive values are reported as true.
        emit sig_cmdMsg(tr("设置静态IP使能：") + trueFalse(value > 0));
        qCDebug(lcCommand) << "静态ip 使能：" << value;
    });
}

void CmdDialog::switchWorkMode(int value)
{
    if (value == m_curInfo.workMode)
        return;
    send(sending(WorkMode, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        settleStandard(a, tr("设置工作模式失败"));
        emit sig_cmdMsg(tr("设置工作模式：") + QString::number(value));
        qCDebug(lcCommand) << "切换工作模式：" << value;
    });
}

void CmdDialog::medianFilter(int choice)
{
    send(sending(MedianFilter, static_cast<uint8_t>(choice)), [this, choice](const LinkAnswer& a) {
        settleStandard(a, tr("设置中值滤波失败"));
        emit sig_cmdMsg(tr("中值滤波：") + QString::number(choice));
        qCDebug(lcCommand) << "中值滤波：" << choice;
    });
}

void CmdDialog::setUdpSendFlag(int flag)
{
    // The interface passes 0 for "upload"; the head takes 1 for it.
    const bool upload = flag == 0;
    // For example, flag 0 sends 1 and logs true, while flag 1 or any other value sends 0.
    send(sending(UdpUpload, static_cast<uint8_t>(upload ? 1 : 0)), [this, upload](const LinkAnswer& a) {
        settleStandard(a, tr("设置udp数据上传失败"));
        emit sig_cmdMsg(tr("设置udp数据上传：") + trueFalse(upload));
        qCDebug(lcCommand) << "udp数据上传：" << upload;
    });
}

void CmdDialog::startSetting(int value)
{
    send(sending(Start, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        settleStandard(a, QString());
        // sigStartAnswered carries the requested value and whether the head returned RetOk. Only
        // values 1 and 0 produce a feedback line.
        emit sigStartAnswered(value, a.ret == RetOk);
        if (value == 1)
            emit sig_cmdMsg(tr("启动"));
        else if (value == 0)
            emit sig_cmdMsg(tr("停止启动"));
        qCDebug(lcCommand) << "启动：" << value;
    });
}

void CmdDialog::passiveDetection(int choice)
{
    send(sending(PassiveDetection, static_cast<uint8_t>(choice)), [this, choice](const LinkAnswer& a) {
        // This answer does not go through settleStandard. Only RetNotAcknowledged is acted on, via
        // sigFailed, and the feedback line depends on choice alone.
        if (a.ret == RetNotAcknowledged)
            emit sigFailed();
        if (choice == 1)
            emit sig_cmdMsg(tr("被动检测"));
        else if (choice == 0)
            emit sig_cmdMsg(tr("停止被动检测"));
        qCDebug(lcCommand) << "被动检测：" << choice;
    });
}

void CmdDialog::txSetting(QString value)
{
    // The power goes out as one byte converted from toInt. The feedback line shows the operator's
    // text, not the converted byte.
    send(sending(TxPower, static_cast<uint8_t>(value.toInt())), [this, value](const LinkAnswer& a) {
        settleStandard(a, QString());
        emit sig_cmdMsg(tr("设置发射功率：") + value);
        qCDebug(lcCommand) << "设置发射功率" << value;
    });
}

void CmdDialog::luminSetting(QString value)
{
    const int level = value.toInt();
    // The comparison uses the integer level, while the feedback line keeps the original text.
    if (level == m_curInfo.brightness)
        return;
    send(sending(Brightness, static_cast<uint8_t>(level)), [this, value, level](const LinkAnswer& a) {
        settleStandard(a, tr("设置亮度失败"));
        emit sig_cmdMsg(tr("设置亮度：") + value);
        qCDebug(lcCommand) << "亮度：" << level;
    });
}

void CmdDialog::faesaModeSetting(QString inarg)
{
    // The text passes through toUShort and is then cast to one byte, so only the low byte is kept.
    // For example, "257" sends 1, and text that is not a number sends 0.
    const auto mode = static_cast<uint8_t>(inarg.toUShort());
    send(sending(AesaMode, mode), [this, inarg, mode](const LinkAnswer& a) {
        settleStandard(a, tr("设置垂直开角模式失败"));
        emit sig_cmdMsg(tr("设置垂直开角模式：") + inarg);
        qCDebug(lcCommand) << "垂直开角模式：" << mode;
    });
}

void CmdDialog::delaySetting(QString value)
{
    // A float payload selects the float overload of sendCMD.
    send(sending(SyncDelay, value.toFloat()), [this, value](const LinkAnswer& a) {
        settleStandard(a, tr("设置同步延迟失败"));
        emit sig_cmdMsg(tr("设置同步延迟：") + value);
        qCDebug(lcCommand) << "同步延迟：" << value;
    });
}

void CmdDialog::speedSetting(QString value)
{
    send(sending(SoundSpeed, value.toFloat()), [this, value](const LinkAnswer& a) {
        settleStandard(a, tr("设置声速失败"));
        emit sig_cmdMsg(tr("设置声速：") + value);
        qCDebug(lcCommand) << "声速设置：" << value;
    });
}

void CmdDialog::distResSetting(QString value)
{
    // The text is scaled by 0.001 before sending and comparing. For example, "10" becomes 0.01 and
    // counts as unchanged when distReso lies within 0.001 of it.
    const float metres = value.toFloat() * 0.001f;
    if (near(metres, m_curInfo.distReso, 0.001f))
        return;
    send(sending(RangeResolution, metres), [this, value, metres](const LinkAnswer& a) {
        settleStandard(a, tr("设置距离分辨率失败"));
        emit sig_cmdMsg(tr("设置距离分辨率：") + value);
        qCDebug(lcCommand) << "距离分辨率: " << metres;
    });
}

void CmdDialog::angleResSetting(QString value)
{
    const float degrees = value.toFloat();
    // Angles within 0.01 of the current horizontal resolution count as unchanged.
    if (near(degrees, m_curInfo.horAngleReso, 0.01f))
        return;
    send(sending(AngleResolution, degrees), [this, value, degrees](const LinkAnswer& a) {
        settleStandard(a, tr("设置角度分辨率失败"));
        emit sig_cmdMsg(tr("设置角度分辨率：") + value);
        qCDebug(lcCommand) << "开角：" << degrees;
    });
}

void CmdDialog::gammaSetting(QString value)
{
    send(sending(Gamma, value.toFloat()), [this, value](const LinkAnswer& a) {
        settleStandard(a, tr("设置伽马系数失败"));
        emit sig_cmdMsg(tr("设置伽马系数：") + value);
        qCDebug(lcCommand) << "伽马系数：" << value;
    });
}

void CmdDialog::realFcSetting(QString value)
{
    // The text is multiplied by 1000, so "200" sends 200000. The log shows the scaled value, while
    // the feedback line shows the text.
    const float hertz = value.toFloat() * 1000.0f;
    send(sending(CentreFrequency, hertz), [this, value, hertz](const LinkAnswer& a) {
        settleStandard(a, tr("设置频率失败"));
        emit sig_cmdMsg(tr("设置频率：") + value);
        qCDebug(lcCommand) << "频率设置：" << hertz;
    });
}

void CmdDialog::doaFcSetting(QString doaFc)
{
    const float hertz = doaFc.toFloat() * 1000.0f;
    send(sending(DoaFrequency, hertz), [this, doaFc, hertz](const LinkAnswer& a) {
        settleStandard(a, tr("设置被动检测频率失败"));
        emit sig_cmdMsg(tr("设置被动检测频率：") + doaFc);
        qCDebug(lcCommand) << "被动检测频率：" << hertz;
    });
}

void CmdDialog::verAngle(QString value)
{
    send(sending(VerticalAngle, value.toFloat()), [this, value](const LinkAnswer& a) {
        // settleFeedbackFirst receives both the failure text and the feedback line, instead of the
        // handler emitting the line itself.
        settleFeedbackFirst(a, tr("设置垂直开角失败"), tr("设置垂直开角：") + value);
        qCDebug(lcCommand) << "设置垂直开角：" << value;
    });
}

void CmdDialog::trx25DDirectionAngle(QString value)
{
    send(sending(Trx25DDirectionAngle, value.toFloat()), [this, value](const LinkAnswer& a) {
        settleFeedbackFirst(a, tr("设置trx25DDirectionAngle失败"), tr("设置trx25DDirectionAngle：") + value);
        qCDebug(lcCommand) << "trx25DDirectionAngle：" << value;
    });
}

void CmdDialog::adtvgSetting(QString a, QString b, QString c)
{
    const float va = a.toFloat();
    const float vb = b.toFloat();
    const float vc = c.toFloat();
    // The command is skipped only if all three coefficients match m_curInfo within 0.01. A change
    // in any one of them sends all three together.
    if (near(va, m_curInfo.TVGA, 0.01f) && near(vb, m_curInfo.TVGB, 0.01f) && near(vc, m_curInfo.TVGC, 0.01f))
        return;
    // The heartbeat is paused here as it is for the TVG preset.
    pauseHeartbeat();
    send(sending(AdvancedTvg, va, vb, vc), [=](const LinkAnswer& answer) {
        settleStandard(answer, tr("设置高级TVG失败"));
        emit sig_cmdMsg(tr("设置高级TVG：") + a + QStringLiteral("  ") + b + QStringLiteral("  ") + c);
        qCDebug(lcCommand) << "TVG高级：" << va << vb << vc;
    });
}

void CmdDialog::firNSetting(QString inFirN)
{
    // Sent as 16 bits; text that is not a number sends 0.
    const auto n = static_cast<uint16_t>(inFirN.toUInt());
    send(sending(FirN, n), [this, inFirN, n](const LinkAnswer& a) {
        settleStandard(a, tr("设置firN失败"));
        emit sig_cmdMsg(tr("设置firN：") + inFirN);
        qCDebug(lcCommand) << "firN设置：" << n;
    });
}

void CmdDialog::ipAndPortSetting(QString ip, QString port)
{
    uint8_t addr[4];
    // A malformed address is rejected before anything is sent, with the same text as a refused
    // answer.
    if (!parseAddress(ip, addr)) {
        emit sig_cmdMsg(tr("设置接收ip和端口失败"));
        return;
    }
    const auto portNumber = static_cast<uint16_t>(port.toInt());
    // The four bytes are captured separately by value, so the command still holds them after addr
    // leaves scope. The array passed to sendCMD is rebuilt each time the command runs.
    const auto command = [a0 = addr[0], a1 = addr[1], a2 = addr[2], a3 = addr[3], portNumber](MxForwardCMD& c) {
        const uint8_t dotted[4] = {a0, a1, a2, a3};
        return c.sendCMD(RecvIpPort, dotted, portNumber);
    };
    send(command, [this, ip, port](const LinkAnswer& a) {
        qCDebug(lcCommand) << "接收IP：" << ip << " 端口：" << port;
        // A send failure first closes the lost link and then falls through to the failure report
        // below.
        if (a.ret == RetSendFailed)
            closeLost(a);
        // Success is claimed only when the head acknowledged the address.
        if (a.ret != RetOk) {
            emit sig_cmdMsg(tr("设置接收ip和端口失败"));
            return;
        }
        emit sig_cmdMsg(tr("设置接收ip和端口成功"));
        emit sig_recvSonarPort(port);
        emit sig_cmdMsg(tr("接收ip：") + ip + tr(" 接收端口：") + port);
    });
}

void CmdDialog::setDevDefaultIp(QString devIp)
{
    uint8_t addr[4];
    if (!parseAddress(devIp, addr)) {
        emit sig_cmdMsg(tr("设置默认ip失败"));
        return;
    }
    const uint32_t value = (uint32_t(addr[0]) << 24) | (uint32_t(addr[1]) << 16) | (uint32_t(addr[2]) << 8) | addr[3];
    send(sending(DefaultIp, value), [this, devIp](const LinkAnswer& a) {
        settle(a, tr("设置默认ip失败"));
        emit sig_cmdMsg(tr("设置默认ip：") + devIp);
        qCDebug(lcCommand) << "默认ip：" << devIp;
    });
}

void CmdDialog::timeService()
{
    // Milliseconds since the epoch, sent as a 64-bit payload.
    const auto now = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    send(sending(UtcTime, now), [this, now](const LinkAnswer& a) {
        settleFeedbackFirst(a, tr("UTC授时失败"), tr("UTC授时"));
        qCDebug(lcCommand) << "授时" << now;
    });
}

void CmdDialog::saveConfigInfo()
{
    // settleConfirmed receives both the success text and the failure text.
    send(sending(SaveConfig), [this](const LinkAnswer& a) { settleConfirmed(a, tr("保存配置成功"), tr("保存配置失败")); });
}

void CmdDialog::restoreFacSet()
{
    send(sending(RestoreFactory), [this](const LinkAnswer& a) { settleConfirmed(a, tr("恢复出厂成功"), tr("恢复出厂失败")); });
}

void CmdDialog::detectionThreshold(QString choice)
{
    // The head takes the threshold as one byte, and how the operator's value
    // maps onto it is not settled, so nothing is sent.
    qCDebug(lcCommand) << "检测阈值" << choice;
}

void CmdDialog::periodSetting(QString value)
{
    const float cycle = value.toFloat();
    // Nothing is sent when the cycle already matches within 0.0001, or when there is no positive
    // maximum range, because the bound below is derived from it.
    if (near(cycle, m_curInfo.workCycle, 0.0001f) || !(m_curInfo.maxDist > 0))
        return;
    // The cycle must cover the two-way travel time of the range at 1500 m/s;
    // below 0.0001 the head chooses the cycle itself.
    if (cycle > m_curInfo.maxDist / 750.0f || cycle < 0.0001f) {
        // Only a cycle above maxDist/750, or below 0.0001, reaches the head. For example, with
        // maxDist 75 the bound is 0.1, so 0.2 and 0 are sent.
        send(sending(WorkCycle, cycle), [this, value, cycle](const LinkAnswer& a) {
            settleStandard(a, tr("设置工作周期失败"));
            emit sig_cmdMsg(tr("设置工作周期：") + value);
            qCDebug(lcCommand) << "工作周期：" << cycle;
        });
        return;
    }
    // A refused cycle lands here and emits the cycle still in force. For example, input 0.05 with
    // maxDist 75 is refused.
    emit sigErrCirSet(m_curInfo.workCycle);
    emit sig_cmdMsg(tr("工作周期设置有误，请重新设置"));
}

void CmdDialog::maxSetting(QString value)
{
    // m_pendingRange is a member, so timeOut1 sends the latest requested range even if maxSetting
    // runs again before the timer fires.
    m_pendingRange = value.toFloat();
    if (near(m_pendingRange, m_curInfo.maxDist, 0.01f))
        return;
    qCDebug(lcCommand) << "最大距离：" << m_pendingRange;
    // workCycle*750 is the largest range the current cycle covers. With a 0.1 s cycle, a range of
    // 60 is sent at once, while 100 takes the two-step path below.
    if (m_curInfo.workCycle * 750.0f > m_pendingRange) {
        send(sending(MaxRange, m_pendingRange), [this, value](const LinkAnswer& a) {
            settleStandard(a, tr("设置作用距离失败"));
            emit sig_cmdMsg(tr("设置作用距离：") + value);
        });
        return;
    }
    // The current cycle is too short for the new range: let the head choose
    // the cycle first, then send the range once it has.
    send(sending(WorkCycle, 0.0f), [this](const LinkAnswer& a) {
        if (a.ret == RetSendFailed) {
            closeLost(a);
            emit sig_cmdMsg(tr("设置周期失败") + QStringLiteral("0"));
        } else if (a.ret == RetNotAcknowledged) {
            emit sigFailed();
        }
        // The timer starts whatever the answer was, so timeOut1 still sends the range after a
        // failed cycle reset.
        m_rangeTimer->start();
    });
}

void CmdDialog::timeOut1()
{
    // The timer is stopped first so the range is sent once per timer start. The range text is
    // fixed now for the feedback lines.
    m_rangeTimer->stop();
    const QString range = QString::number(m_pendingRange, 'g', 6);
    send(sending(MaxRange, m_pendingRange), [this, range](const LinkAnswer& a) {
        if (a.ret == RetSendFailed) {
            closeLost(a);
            emit sig_cmdMsg(tr("设置作用距离失败") + range);
        } else if (a.ret == RetNotAcknowledged) {
            emit sigFailed();
        }
        emit sig_cmdMsg(tr("设置作用距离：") + range);
    });
}

void CmdDialog::minSetting(QString)
{
}

void CmdDialog::restoreUserSet()
{
}

void CmdDialog::aboutSystem(QString)
{
}
