#include "CmdUpload.h"

#include <QDebug>
#include <QFile>

#include "CmdChannel.h"
#include "CmdDialog.h"
#include "OrvLog.h"

using namespace VoDovuzidEVE;

CmdUpload::CmdUpload(CmdDialog& face, CmdChannel& channel, Warn warn)
    : m_face(face),
      m_channel(channel),
      m_warn(std::move(warn))
{
}

bool CmdUpload::uploadFile(const QString& path, quint8 code)
{
    // Only the checks happen here; the command link reads the file and sends it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_warn(QStringLiteral("warning!"), QStringLiteral("open file error!"));
        return false;
    }
    const qint64 size = file.size();
    if (size < 1 || size > kMaxUploadFile) {
        m_warn(QStringLiteral("warning!"), QStringLiteral("file is error!"));
        return false;
    }
    file.close();

    const bool app = code == AppUpdate;
    if (!m_channel.isOpen()) {
        // Without a connection the stop command would change nothing either.
        if (app) {
            qCDebug(lcCommand) << "启动：" << 0;
            emit m_face.sig_cmdMsg(tr("停止启动"));
        }
        m_warn(QStringLiteral("warning!"), QStringLiteral("send file error!"));
        return false;
    }
    if (app) {
        // The head must not ping while its application is replaced.
        m_channel.send([](MxForwardCMD& c) { return c.sendCMD(Start, uint8_t(0)); }, [this](const LinkAnswer& a) {
            m_channel.settleStandard(a, QString());
            qCDebug(lcCommand) << "启动：" << 0;
            emit m_face.sig_cmdMsg(tr("停止启动"));
        });
    }
    // The head does not answer an upload; only a frame that left whole counts.
    m_channel.expect(m_channel.link().upload(path, code), [this, app](const LinkAnswer& a) {
        if (a.ret == RetOk) {
            if (!app)
                qCDebug(lcCommand) << "接收机升级程\n";
            return;
        }
        if (app)
            m_face.setIsUpdateApp(false);
        m_warn(QStringLiteral("warning!"),
               a.unreadable ? QStringLiteral("open file error!") : QStringLiteral("send file error!"));
    });
    // An upload under way counts as one: discovery does not drop the connection.
    if (app)
        m_face.setIsUpdateApp(true);
    return true;
}
