/*
 * Records the main window into an MP4 file, grabbing it on a 100 ms timer. fCreateVideoCtx opens
 * the writer and starts the timer, fWriteFrame adds one grabbed picture per tick, and
 * fReleaseVideoCtx stops the timer before it finishes the file.
 */
#include "OpenCVCreateVideo.h"

#include <QDebug>
#include <QQuickWindow>

#include "ExportFile.h"
#include "FileUrl.h"
#include "OrvLog.h"

OpenCVCreateVideo::OpenCVCreateVideo(QObject* parent) : QObject(parent)
{
    // 1000 / 10 gives a 100 ms interval.
    m_timer.setInterval(1000 / kFrameRate);
    connect(&m_timer, &QTimer::timeout, this, &OpenCVCreateVideo::fWriteFrame);
}

OpenCVCreateVideo::~OpenCVCreateVideo()
{
    fReleaseVideoCtx();
}

bool OpenCVCreateVideo::fCreateVideoCtx(QString inFileName, QQuickWindow* rootWin)
{
    if (!rootWin)
        return false;
    if (!m_writer.isOpen()) {
        const QString name = ExportFile::outputName(localPathFromFileUrl(inFileName), QStringLiteral(".mp4"));
        QString why;
        if (!m_writer.open(name, kFrameRate, rootWin->size(), &why)) {
            qCDebug(lcExport).noquote() << "打开mp4 容器失败" << name << why;
            return false;
        }
    }
    m_window = rootWin;
    // start() restarts a timer that is already running.
    m_timer.start();
    return true;
}

void OpenCVCreateVideo::fWriteFrame()
{
    // m_window is a QPointer, so ticks do nothing once the window has been destroyed.
    if (!m_writer.isOpen() || !m_window)
        return;
    m_writer.write(m_window->grabWindow());
}

void OpenCVCreateVideo::fReleaseVideoCtx()
{
    qCDebug(lcExport).noquote() << "清空编码器";
    // Stopped first, so no frame is written after the file is finished.
    m_timer.stop();
    if (m_writer.isOpen()) {
        QString error;
        if (!m_writer.finish(&error))
            qCWarning(lcExport).noquote() << "窗口视频保存失败:" << m_writer.path() << error;
    }
    m_window = nullptr;
}
