#include "CmdDialog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "PlatformSocket.h"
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
    if (!uploadFile(path, AppUpdate))
        return false;
    setIsUpdateApp(true);
    return true;
}

bool CmdDialog::uploadRcv(const QString& path)
{
    if (!uploadFile(path, ReceiverUpdate))
        return false;
    qCDebug(lcCommand) << "接收机升级程\n";
    return true;
}

bool CmdDialog::uploadFile(const QString& path, quint8 code)
{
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

    // "CMD", the code, the whole frame's length, then the file.
    const qint64 total = size + 8;
    QByteArray frame(total, Qt::Uninitialized);
    frame[0] = 'C';
    frame[1] = 'M';
    frame[2] = 'D';
    frame[3] = static_cast<char>(code);
    for (int i = 0; i < 4; ++i)
        frame[4 + i] = static_cast<char>(static_cast<quint32>(total) >> (8 * i));
    if (file.read(frame.data() + 8, size) != size) {
        showWarning(QStringLiteral("warning!"), QStringLiteral("open file error!"));
        return false;
    }

    if (code == AppUpdate) {
        // The head must not ping while its application is replaced.
        settleStandard(m_cmd->sendCMD(Start, uint8_t(0)), QString());
        qCDebug(lcCommand) << "启动：" << 0;
        emit sig_cmdMsg(tr("停止启动"));
    }

    // The head does not answer an upload; only a frame that left whole counts.
    if (orvsock::send(m_cmd->getCMDSocket(), frame.constData(), static_cast<std::size_t>(total)) != total) {
        showWarning(QStringLiteral("warning!"), QStringLiteral("send file error!"));
        return false;
    }
    return true;
}
