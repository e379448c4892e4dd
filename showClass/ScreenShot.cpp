/*
 * Names, writes and reports PNG pictures under the relative folder "./OrvShot". The two slots grab
 * the given window, save the grab at a timestamped or numbered path and return that path, or an
 * empty text on any failure. tipFor turns such a result into the operator's tip line.
 */
#include "ScreenShot.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>

#include "OrvLog.h"

namespace {
const QString kFolder = QStringLiteral("./OrvShot");
} // namespace

ScreenShot::ScreenShot(QObject* parent) : QObject(parent) {}

QString ScreenShot::timestampedPath()
{
    return kFolder + QStringLiteral("/OrvShot_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz")) + QStringLiteral(".PNG");
}

bool ScreenShot::save(const QImage& image, const QString& path)
{
    QDir().mkpath(kFolder);
    // A null image fails just like a failed write, so callers get a single false for both cases.
    if (image.isNull() || !image.save(path, "PNG")) {
        qCWarning(lcExport).noquote() << "截图保存失败:" << path;
        return false;
    }
    return true;
}

QString ScreenShot::tipText(const QString& path, bool saved)
{
    // The operator finds the file anywhere from its whole path.
    const QString whole = QFileInfo(path).absoluteFilePath();
    return saved ? tr("截图：") + whole : tr("截图保存失败：") + whole;
}

QString ScreenShot::tipFor(const QString& savedPath) const
{
    // An empty result means nothing was saved, so the failure tip names the folder instead of a
    // file.
    return savedPath.isEmpty() ? tipText(kFolder, false) : tipText(savedPath, true);
}

QString ScreenShot::shotScreen(QQuickWindow* rootWin)
{
    const QString path = timestampedPath();
    if (!rootWin || !save(rootWin->grabWindow(), path))
        return QString();
    return path;
}

QString ScreenShot::shotScreenWithName(QQuickWindow* rootWin, QString inFileName)
{
    QString path;
    // Counts up from 0 until the path is free: with name_0.png and name_1.png present, name_2.png
    // is used.
    for (int n = 0;; ++n) {
        path = kFolder + QLatin1Char('/') + inFileName + QLatin1Char('_') + QString::number(n) + QStringLiteral(".png");
        if (!QFile::exists(path))
            break;
        qCDebug(lcExport).noquote() << "文件已存在，+1";
    }
    qCDebug(lcExport).noquote() << "截图:" << path;
    if (!rootWin || !save(rootWin->grabWindow(), path))
        return QString();
    return path;
}
