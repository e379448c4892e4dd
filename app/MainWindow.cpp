#include "MainWindow.h"

#include <QDebug>
#include <QTimer>

#include <chrono>

#include "AllocatorTuning.h"
#include "CmdDialog.h"
#include "DemodulationCurve.h"
#include "FileRead.h"
#include "FileSave.h"
#include "FileWriteEchoView.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "PackageInfoMeta.h"
#include "PacketRing.h"
#include "FrameWorkerLink.h"
#include "Mp4Conversion.h"
#include "Processing.h"
#include "ProjectionScreen.h"
#include "SearchDev.h"
#include "ShowImage.h"
#include "UdpReceiver.h"
#include "WebView.h"
#include "OrvLog.h"

namespace {
template <typename T>
T* findChildNamed(QObject* root, const char* name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == QLatin1String(name))
        return qobject_cast<T*>(root);
    return root->findChild<T*>(QLatin1String(name));
}
} // namespace

bool MainWindow::findScreenObjects(QObject* root, QString* error)
{
    QStringList missing;
    if (!findChildNamed<InformationCenter>(root, "c_cppInformationCenter")) {
        qCWarning(lcInterface) << "从qml 获取m_InformationCenter类失败";
        missing << QStringLiteral("c_cppInformationCenter");
    }
    if (!findChildNamed<ShowImage>(root, "c_cppShowImage")) {
        qCWarning(lcInterface) << "从qml 获取m_showImage 类失败";
        qCWarning(lcInterface) << "从qml 获取类失败" << " m_showImage ";
        missing << QStringLiteral("c_cppShowImage");
    }
    if (!findChildNamed<CmdDialog>(root, "c_cppCmdDialog"))
        missing << QStringLiteral("c_cppCmdDialog");
    if (!findChildNamed<IniInfo>(root, "c_cppIniInfo"))
        missing << QStringLiteral("c_cppIniInfo");
    if (!missing.isEmpty() && error)
        *error = QStringLiteral("the main screen lacks %1").arg(missing.join(QStringLiteral(", ")));
    return missing.isEmpty();
}

MainWindow::MainWindow(QObject* root)
{
    registerPackageInfoMetaType();
    m_ring = new PacketRing;
    m_showImage = findChildNamed<ShowImage>(root, "c_cppShowImage");
    m_center = findChildNamed<InformationCenter>(root, "c_cppInformationCenter");
    m_cmd = findChildNamed<CmdDialog>(root, "c_cppCmdDialog");
    m_ini = findChildNamed<IniInfo>(root, "c_cppIniInfo");

    m_processing = new Processing(m_ring);
    m_mp4 = new Mp4Conversion;
    wireFrameWorker();
    m_processing->start();
    m_mp4->start();

    startReceiver(QStringLiteral("0.0.0.0"));
    connect(m_center, &InformationCenter::connectStatusChanged, this, &MainWindow::onConnectStatusChanged);

    wireRecordingAndSearch();
    m_evd = new FileWriteEchoView;
    connect(m_center, &InformationCenter::sigDBToEvd, m_evd, &FileWriteEchoView::fDBToEvd);
    connect(m_evd, &FileWriteEchoView::sigEvdTransformProcess, m_center, &InformationCenter::sigEvdTransformProcess);
    // A conversion that leaves a recording without its output says why; the
    // final report on the progress signal then unlocks the row.
    connect(m_evd, &FileWriteEchoView::sigEvdFileDone, this,
            [this](const QString& in, const QString&, const QString& error) {
                if (!error.isEmpty())
                    emit m_center->sigTipsCMD(tr("DB 转 evd 失败：%1（%2）").arg(in, error));
            });

    connect(m_showImage, &ShowImage::pixelRatioChanged, this,
            [this] { m_center->setShowImagePixelRatio(m_showImage->pixelRatio()); });
    connect(m_center, &InformationCenter::isDemodulatingCharChanged, this, &MainWindow::onDemodulatingChartChanged);
    connect(m_center, &InformationCenter::sigStartScreenProjection, this, &MainWindow::onStartScreenProjection);
    connect(m_center, &InformationCenter::sigStopScreenProjection, this, &MainWindow::onStopScreenProjection);
    connect(m_cmd, &CmdDialog::sig_recvSonarPort, this, [this](const QString& port) {
        qCDebug(lcInterface) << "显控接收声纳数据的端口：" << port;
        onDataPort(port);
    });

    emit m_processing->sigShowInitImg();
    wireWebView();
    // Loading the screens (QML compilation, icons) and showing the first
    // picture free a lot that the heap would otherwise keep resident for good;
    // given back once start-up has settled (a one-off, not a measurement).
    QTimer::singleShot(std::chrono::seconds(3), this, [] { releaseFreedMemory(); });
}

MainWindow::~MainWindow()
{
    // Normally gone already: the window stops projection as it closes.
    delete m_projection;
    delete m_webView;
    // Playback first, so that the recorder's last frames are complete; the
    // recorder writes every complete frame and closes its file.
    delete m_player;
    delete m_recorder;
    if (m_receiver) {
        m_receiver->stop();
        delete m_receiver;
    }
    // The link first: nothing posts to the worker once it is gone.
    delete m_frameLink;
    m_mp4->stop();
    delete m_mp4;
    m_processing->stop();
    delete m_processing;
    if (m_chart) {
        m_chart->close();
        delete m_chart;
    }
    delete m_ring;
    delete m_search;
    delete m_evd;
}

void MainWindow::startReceiver(const QString& bindAddress)
{
    m_receiver = new UdpReceiver(m_ring, bindAddress);
    // Connected before the thread starts, so the port report cannot be missed.
    connect(m_receiver, &UdpReceiver::sig_rSonarDataPort, this, &MainWindow::onDataPort);
    m_receiver->start();
}

// The ring's 70 MB are made resident when a head is connected, not at
// start-up: a station without a head does not hold them, and a head's stream
// does not pay some 17000 page faults in its first second (which overflowed
// the socket buffer). Only while no receiver writes and no reader has unread
// packets, because committing overwrites every slot; a ring a stream already
// went through is resident where it was written.
void MainWindow::commitRingBeforeStream()
{
    if (m_ringCommitted || m_receiver || m_ring->displayPending() > 0 || m_ring->recordHasData())
        return;
    m_ring->commitMemory();
    m_ringCommitted = true;
}

void MainWindow::onDataPort(const QString& port)
{
    m_center->setHostUdpPort(port);
}

void MainWindow::onConnectStatusChanged()
{
    if (m_center->connectStatus() != InformationCenter::Connected || !m_receiver)
        return;
    // Listen only on the interface that reaches the head; the old socket is
    // closed first, so the new receiver normally binds 5008 again.
    m_receiver->stop();
    delete m_receiver;
    m_receiver = nullptr;
    commitRingBeforeStream();
    startReceiver(m_center->hostIp());
}

void MainWindow::onPackageInfo(const VoDovuzidEVE::packageInfo& info)
{
    m_center->updateFromPackageInfo(info);
}

void MainWindow::onDemodulatingChart(const QList<QPointF>& strength, const QList<QPointF>& phase,
                                     const QList<QPointF>& contrast)
{
    if (!m_chart)
        return;
    m_chart->storeCurves(strength, phase, contrast);
    m_chart->showCurves();
}

void MainWindow::onDemodulatingChartChanged()
{
    if (m_center->isDemodulatingChart()) {
        if (!m_chart) {
            m_chart = new DemodulationCurve;
            // Closing the window turns the chart off, as the settings switch does;
            // queued, because the window is deleted when the flag turns off.
            connect(m_chart, &DemodulationCurve::sigClosed, this,
                    [this] { m_center->setIsDemodulatingChart(false); }, Qt::QueuedConnection);
            connect(m_chart, &DemodulationCurve::sigTipsCMD, m_center, &InformationCenter::sigTipsCMD);
            m_chart->show();
        }
    } else if (m_chart) {
        delete m_chart;
        m_chart = nullptr;
    }
}

void MainWindow::onStartScreenProjection()
{
    if (m_projection) {
        m_projection->close();
        qCDebug(lcProjection) << "关闭投屏1";
        delete m_projection;
        m_projection = nullptr;
    }
    qCDebug(lcProjection) << "打开投屏";
    m_projection = new ProjectionScreen(m_processing, m_center);
}

void MainWindow::onStopScreenProjection()
{
    if (!m_projection)
        return;
    m_projection->close();
    qCDebug(lcProjection) << "关闭投屏2";
    delete m_projection;
    m_projection = nullptr;
}
