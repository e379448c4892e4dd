/*
 * Sends the head's network, clock and configuration-store commands for the CmdDialog façade
 * through its CmdChannel, and reports each outcome with the façade's signals. Each method builds a
 * command closure and hands it, with an answer callback, to the channel. The channel's settle
 * helpers judge the answer before the feedback line goes out. Addresses are checked locally first,
 * so a malformed one is reported without any traffic.
 */
#include "CmdHeadSetup.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>

#include "CmdChannel.h"
#include "CmdDialog.h"
#include "OrvLog.h"

using namespace VoDovuzidEVE;

namespace {

QString trueFalse(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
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

} // namespace

// Holds references, so the façade and the channel must outlive this object.
CmdHeadSetup::CmdHeadSetup(CmdDialog& face, CmdChannel& channel)
    : m_face(face),
      m_channel(channel)
{
}

void CmdHeadSetup::dhcpFlay(int value)
{
    m_channel.send(CmdChannel::sending(StaticIpEnable, static_cast<uint8_t>(value)), [this, value](const LinkAnswer& a) {
        m_channel.settleStandard(a, tr("设置静态IP使能失败"));
        // Only positive values are reported as true.
        emit m_face.sig_cmdMsg(tr("设置静态IP使能：") + trueFalse(value > 0));
        qCDebug(lcCommand) << "静态ip 使能：" << value;
    });
}

void CmdHeadSetup::ipAndPortSetting(QString ip, QString port)
{
    uint8_t addr[4];
    if (!parseAddress(ip, addr)) {
        emit m_face.sig_cmdMsg(tr("设置接收ip和端口失败"));
        return;
    }
    const auto portNumber = static_cast<uint16_t>(port.toInt());
    // The bytes are captured by value, so the command keeps them after addr leaves scope.
    const auto command = [a0 = addr[0], a1 = addr[1], a2 = addr[2], a3 = addr[3], portNumber](MxForwardCMD& c) {
        const uint8_t dotted[4] = {a0, a1, a2, a3};
        return c.sendCMD(RecvIpPort, dotted, portNumber);
    };
    m_channel.send(command, [this, ip, port](const LinkAnswer& a) {
        qCDebug(lcCommand) << "接收IP：" << ip << " 端口：" << port;
        // A send failure closes the lost link and then reaches the failure report below.
        if (a.ret == RetSendFailed)
            m_channel.closeLost(a);
        // Success is claimed only when the head acknowledged the address.
        if (a.ret != RetOk) {
            emit m_face.sig_cmdMsg(tr("设置接收ip和端口失败"));
            return;
        }
        emit m_face.sig_cmdMsg(tr("设置接收ip和端口成功"));
        emit m_face.sig_recvSonarPort(port);
        emit m_face.sig_cmdMsg(tr("接收ip：") + ip + tr(" 接收端口：") + port);
    });
}

void CmdHeadSetup::setDevDefaultIp(QString devIp)
{
    uint8_t addr[4];
    if (!parseAddress(devIp, addr)) {
        emit m_face.sig_cmdMsg(tr("设置默认ip失败"));
        return;
    }
    const uint32_t value = (uint32_t(addr[0]) << 24) | (uint32_t(addr[1]) << 16) | (uint32_t(addr[2]) << 8) | addr[3];
    m_channel.send(CmdChannel::sending(DefaultIp, value), [this, devIp](const LinkAnswer& a) {
        m_channel.settle(a, tr("设置默认ip失败"));
        emit m_face.sig_cmdMsg(tr("设置默认ip：") + devIp);
        qCDebug(lcCommand) << "默认ip：" << devIp;
    });
}

void CmdHeadSetup::timeService()
{
    // Milliseconds since the epoch, sent as a 64-bit payload.
    const auto now = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    m_channel.send(CmdChannel::sending(UtcTime, now), [this, now](const LinkAnswer& a) {
        m_channel.settleFeedbackFirst(a, tr("UTC授时失败"), tr("UTC授时"));
        qCDebug(lcCommand) << "授时" << now;
    });
}

void CmdHeadSetup::saveConfigInfo()
{
    // settleConfirmed receives both the success text and the failure text and reports one of them.
    m_channel.send(CmdChannel::sending(SaveConfig), [this](const LinkAnswer& a) { m_channel.settleConfirmed(a, tr("保存配置成功"), tr("保存配置失败")); });
}

void CmdHeadSetup::restoreFacSet()
{
    m_channel.send(CmdChannel::sending(RestoreFactory), [this](const LinkAnswer& a) { m_channel.settleConfirmed(a, tr("恢复出厂成功"), tr("恢复出厂失败")); });
}
