#include "CmdDialog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "OrvLog.h"

using namespace VoDovuzidEVE;

QString CmdDialog::chooseFile(const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose File"), QDir::currentPath(), filter);
}

bool CmdDialog::updateApp()
{
    const QString path = chooseFile(QStringLiteral("sonarInfo file(*.orv)"));
    return !path.isEmpty() && uploadApp(path);
}

void CmdDialog::updateRcv()
{
    const QString path = chooseFile(QStringLiteral("sonarInfo file(*.bin)"));
    if (!path.isEmpty())
        uploadRcv(path);
}

bool CmdDialog::uploadApp(const QString& path)
{
    return uploadFile(path, AppUpdate);
}

bool CmdDialog::uploadRcv(const QString& path)
{
    return uploadFile(path, ReceiverUpdate);
}

bool CmdDialog::uploadFile(const QString& path, quint8 code)
{
    // Only the checks happen here; the command link reads the file and sends it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showWarning(QStringLiteral("warning!"), QStringLiteral("open file error!"));
        return false;
    }
    const qint64 size = file.size();
    if (size < 1 || size > kMaxUploadFile) {
        showWarning(QStringLiteral("warning!"), QStringLiteral("file is error!"));
        return false;
    }
    file.close();

    const bool app = code == AppUpdate;
    if (!m_linkOpen) {
        // Without a connection the stop command would change nothing either.
        if (app) {
            qCDebug(lcCommand) << "启动：" << 0;
            emit sig_cmdMsg(tr("停止启动"));
        }
        showWarning(QStringLiteral("warning!"), QStringLiteral("send file error!"));
        return false;
    }
    if (app) {
        // The head must not ping while its application is replaced.
        send([](MxForwardCMD& c) { return c.sendCMD(Start, uint8_t(0)); }, [this](const LinkAnswer& a) {
            settleStandard(a, QString());
            qCDebug(lcCommand) << "启动：" << 0;
            emit sig_cmdMsg(tr("停止启动"));
        });
    }
    // The head does not answer an upload; only a frame that left whole counts.
    expect(m_link->upload(path, code), [this, app](const LinkAnswer& a) {
        if (a.ret == RetOk) {
            if (!app)
                qCDebug(lcCommand) << "接收机升级程\n";
            return;
        }
        if (app)
            setIsUpdateApp(false);
        showWarning(QStringLiteral("warning!"),
                    a.unreadable ? QStringLiteral("open file error!") : QStringLiteral("send file error!"));
    });
    // An upload under way counts as one: discovery does not drop the connection.
    if (app)
        setIsUpdateApp(true);
    return true;
}
