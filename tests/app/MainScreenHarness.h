#pragma once

#include "FakeCmdDialog.h"
#include "FakeUdpCommandSender.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "OpenCVCreateVideo.h"
#include "ScreenShot.h"
#include "ShowImage.h"
#include "Station.h"
#include "UdpCommandReceiver.h"
#include "Wait.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The whole main screen, started by the station's own start-up, with
// recording stand-ins for the command façade and the start/stop sender.
// Nothing here starts a worker: tests watch the state model's requests and
// the calls the screen makes. Settings files and the settings store live in
// a temporary folder that outlasts reloadScreen().
class MainScreenHarness : public ::testing::Test
{
protected:
    // Once per process: the style must be set before the first screen loads.
    static void SetUpTestSuite()
    {
        static const bool prepared = [] {
            Station::prepareApplication();
            return true;
        }();
        Q_UNUSED(prepared);
    }

    static void registerStandIns()
    {
        qmlRegisterType<FakeCmdDialog>("CmdDialog.module", 1, 0, "CmdDialog");
        qmlRegisterType<FakeUdpCommandSender>("UdpCommandSender.module", 1, 0, "UdpCommandSender");
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("native"));
        loadScreen();
    }

    void TearDown() override
    {
        unloadScreen();
        QDir::setCurrent(m_oldDir);
    }

    void loadScreen()
    {
        // Port 0: a listener of its own; tests emit its signal directly.
        Station::Parts parts;
        parts.registerCommandTypes = &MainScreenHarness::registerStandIns;
        parts.remoteCommandPort = 0;
        parts.startWorkers = false;
        m_station = std::make_unique<Station>(*qApp, parts);
        QString error;
        ASSERT_TRUE(m_station->load(&error)) << error.toStdString();
        m_engine = m_station->engine();
        m_language = m_station->languages();
        m_remote = m_station->remoteCommands();
        m_root = m_station->root();
        m_window = qobject_cast<QQuickWindow*>(m_root.get());
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
        m_center = m_root->findChild<InformationCenter*>("c_cppInformationCenter");
        m_cmd = m_root->findChild<FakeCmdDialog*>("c_cppCmdDialog");
        m_sender = m_root->findChild<FakeUdpCommandSender*>("udpCommandSender");
        ASSERT_TRUE(m_center);
        ASSERT_TRUE(m_cmd);
        ASSERT_TRUE(m_sender);
    }

    void unloadScreen() { m_station.reset(); }

    // A restart of the station in the same working folder and settings store.
    void reloadScreen()
    {
        unloadScreen();
        loadScreen();
    }

    QObject* find(const char* name) const
    {
        QObject* o = m_root->findChild<QObject*>(name);
        EXPECT_TRUE(o) << name;
        return o;
    }

    QQuickItem* item(const char* name) const { return qobject_cast<QQuickItem*>(find(name)); }

    // An item below root by object name, also among items a Repeater made
    // (they have no object parent).
    static QQuickItem* descendant(QQuickItem* root, const QString& name)
    {
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = descendant(child, name))
                return found;
        }
        return nullptr;
    }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void clickAt(QPoint p) { QTest::mouseClick(m_window, Qt::LeftButton, {}, p); }

    // The area under every control that tells one click on the picture from
    // two: it reports either once its interval is over.
    QQuickItem* pictureClickArea() const
    {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* at) -> QQuickItem* {
            if (at->metaObject()->indexOfSignal("clickedTwice()") >= 0)
                return at;
            for (QQuickItem* child : at->childItems())
                if (QQuickItem* found = search(child))
                    return found;
            return nullptr;
        };
        return search(m_window->contentItem());
    }

    // Waits until the window has drawn a frame: layouts place their items
    // before one is drawn.
    bool waitForFrame()
    {
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        return waitUntil([&] { return swapped.count() > 0; });
    }

    // Clicks the picture at p once or twice and waits for the click area's
    // report of it; false when another report came.
    bool clickPicture(QPoint p, int times)
    {
        QQuickItem* area = pictureClickArea();
        if (!area)
            return false;
        QSignalSpy once(area, SIGNAL(clickedOnce()));
        QSignalSpy twice(area, SIGNAL(clickedTwice()));
        for (int i = 0; i < times; ++i)
            clickAt(p);
        if (!waitUntil([&] { return once.count() + twice.count() > 0; }))
            return false;
        return (times == 1 ? once.count() : twice.count()) == 1;
    }

    QVariant prop(const char* object, const char* name) const { return find(object)->property(name); }

    QVariant call(QObject* o, const char* method, const QVariant& arg)
    {
        QVariant result;
        QMetaObject::invokeMethod(o, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg));
        return result;
    }

    QString lastTip() const
    {
        QObject* footer = find("mainFooter");
        const int n = footer->property("tipCount").toInt();
        QVariant tip;
        QMetaObject::invokeMethod(footer, "tipAt", Q_RETURN_ARG(QVariant, tip), Q_ARG(QVariant, n - 1));
        return tip.toString();
    }

    bool connected() const { return m_center->f_connnectStatusIsConnected(m_center->connectStatus()); }
    bool tryingToConnect() const { return m_center->f_connectStatusIsTryConnect(m_center->connectStatus()); }

    // The window as the operator sees it. The picture area is drawn through a
    // layer, which Qt's software renderer does not redraw when an item inside
    // only appears or disappears; the grab is taken without it.
    QImage grabPicture() const
    {
        QObject* content = find("mainContent");
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        QQmlProperty::write(content, "layer.enabled", false);
        m_window->update();
        waitUntil([&] { return swapped.count() > 0; });
        const QImage shot = m_window->grabWindow();
        QQmlProperty::write(content, "layer.enabled", true);
        return shot;
    }

    // Saves what the operator sees into the test artefacts.
    void saveScreenshot(const QString& name) const
    {
        const QString dir = QStringLiteral(ORV_TEST_ARTIFACTS);
        QDir().mkpath(dir);
        EXPECT_TRUE(grabPicture().save(dir + QLatin1Char('/') + name)) << name.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<Station> m_station;
    // The station's parts, as the tests use them.
    QPointer<QQmlEngine> m_engine;
    QPointer<LanguageSet> m_language;
    QPointer<UdpCommandReceiver> m_remote;
    QPointer<QObject> m_root;
    QQuickWindow* m_window = nullptr;
    InformationCenter* m_center = nullptr;
    FakeCmdDialog* m_cmd = nullptr;
    FakeUdpCommandSender* m_sender = nullptr;
};
