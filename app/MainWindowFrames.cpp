// The frame worker's wiring: the one place where it meets the state model
// (through FrameWorkerLink) and the display items.
#include "MainWindow.h"

#include "CmdDialog.h"
#include "FrameWorkerLink.h"
#include "InformationCenter.h"
#include "Mp4Conversion.h"
#include "PictureMailbox.h"
#include "Processing.h"
#include "ShowImage.h"

void MainWindow::wireFrameWorker()
{
    m_frameLink = new FrameWorkerLink(m_center, m_processing, m_mp4, this);

    // Newest wins: the worker drops each picture in the item's mailbox, and
    // the interface thread takes the newest when it runs, so that pictures
    // never queue while it stands still. The lambda holds the mailbox, which
    // outlives a hand-over under way as the item goes.
    connect(m_processing, &Processing::sigUpdatePixmap, m_showImage,
            [box = m_showImage->mailbox()](const QImage& picture) { box->put(picture); }, Qt::DirectConnection);
    // The façade holds the newest header before the state model is updated.
    connect(m_processing, &Processing::sig_packageInfo, m_cmd, &CmdDialog::getCurInfo);
    connect(m_processing, &Processing::sig_packageInfo, this, &MainWindow::onPackageInfo);
    connect(m_processing->chart(), &DemodulationChart::sigUpdateDemodulatingChart, this,
            &MainWindow::onDemodulatingChart);
    connect(m_mp4, &Mp4Conversion::sigMp4FileDone, this,
            [this](const QString& in, const QString&, const QString& error) {
                if (!error.isEmpty())
                    emit m_center->sigTipsCMD(tr("DB 转 mp4 失败：%1（%2）").arg(in, error));
            });
}
