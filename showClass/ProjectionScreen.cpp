#include "ProjectionScreen.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include "InformationCenter.h"
#include "OrvLog.h"
#include "PictureMailbox.h"
#include "Processing.h"
#include "ShowImage.h"

ProjectionScreen::ProjectionScreen(Processing* pipeline, InformationCenter* center, QObject* parent)
    : QObject(parent), m_view(std::make_unique<QQuickView>()), m_center(center)
{
    m_view->rootContext()->setContextProperty(QStringLiteral("c_cppInformationCenter"), center);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qmlsource/SecondMain.qml")));
    if (QQuickItem* root = m_view->rootObject())
        m_item = root->findChild<ShowImage*>(QStringLiteral("c_cppShowImage"));
    if (!m_item) {
        qCWarning(lcProjection) << "投屏界面加载失败" << m_view->errors();
        return;
    }

    // The view belongs to the second screen before its ratio is read.
    m_screens = QGuiApplication::screens();
    if (m_screens.size() >= 2)
        m_view->setScreen(m_screens.at(1));
    center->setScreenProjectionPixelRatio(m_view->screen()->devicePixelRatio());
    center->setScreenProjectionWidth(m_item->width());
    center->setScreenProjectionHeight(m_item->height());
    connect(m_item, &QQuickItem::widthChanged, center, [this] { m_center->setScreenProjectionWidth(m_item->width()); });
    connect(m_item, &QQuickItem::heightChanged, center,
            [this] { m_center->setScreenProjectionHeight(m_item->height()); });
    connect(m_item, &ShowImage::pixelRatioChanged, center,
            [this] { m_center->setScreenProjectionPixelRatio(m_item->pixelRatio()); });
    // Newest wins, as for the main display (MainWindow::wireFrameWorker).
    connect(pipeline, &Processing::sigUpdatescreenProjectionPixmap, m_item,
            [box = m_item->mailbox()](const QImage& picture) { box->put(picture); }, Qt::DirectConnection);

    if (m_screens.size() < 2) {
        emit center->sigTipsDialog(tr("提示"), tr("投屏失败，请检查是否有外接显示屏"));
        emit center->sigNoScreen();
        return;
    }
    QScreen* second = m_screens.at(1);
    m_view->setGeometry(second->availableGeometry());
    m_view->installEventFilter(this);
    m_view->show();
    // Queued: the screen is being torn down when it reports its end.
    connect(second, &QObject::destroyed, this, [this] { screenDisconnected(); }, Qt::QueuedConnection);
    center->setIsScreenProjection(true);
}

ProjectionScreen::~ProjectionScreen()
{
    close();
}

void ProjectionScreen::close()
{
    m_closing = true;
    m_view->close();
    m_center->setIsScreenProjection(false);
}

bool ProjectionScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view.get() && event->type() == QEvent::Close && !m_closing) {
        qCDebug(lcProjection) << "投屏窗口被关闭";
        // Queued: the application object deletes this object, and the view,
        // while stopping; the view is still in its close handling here.
        QMetaObject::invokeMethod(
            this, [this] { emit m_center->sigStopScreenProjection(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void ProjectionScreen::screenDisconnected()
{
    qCDebug(lcProjection) << "投影的屏幕断开连接";
    // The application object deletes this object here; nothing may follow.
    emit m_center->sigStopScreenProjection();
}
