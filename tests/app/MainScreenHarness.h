#pragma once

#include "FakeCmdDialog.h"
#include "FakeUdpCommandSender.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "OpenCVCreateVideo.h"
#include "ScreenShot.h"
#include "ShowImage.h"
#include "UdpCommandReceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The whole main screen, loaded from the resources as the station loads it,
// with recording stand-ins for the command façade and the start/stop
// sender. Nothing here starts a worker: tests watch the state model's
// requests and the calls the screen makes. Settings files and the settings
// store live in a temporary folder that outlasts reloadScreen().
class MainScreenHarness : public ::testing::Test
{
protected:
    // Once per process: the style must be set before the first screen loads.
    static void SetUpTestSuite()
    {
        static const bool registered = [] {
            QQuickStyle::setStyle("Fusion");
            // As the station: the display choices live under this organisation.
            QCoreApplication::setOrganizationName("nothing");
            qmlRegisterType<FakeCmdDialog>("CmdDialog.module", 1, 0, "CmdDialog");
            qmlRegisterType<ShowImage>("ShowImage.module", 1, 0, "ShowImage");
            qmlRegisterType<ScreenShot>("ScreenShot.module", 1, 0, "ScreenShot");
            qmlRegisterType<IniInfo>("IniInfo.module", 1, 0, "IniInfo");
            qmlRegisterType<InformationCenter>("InformationCenter.module", 1, 0, "InformationCenter");
            qmlRegisterType<OpenCVCreateVideo>("OpenCVCreateVideo.module", 1, 0, "OpenCVCreateVideo");
            qmlRegisterType<FakeUdpCommandSender>("UdpCommandSender.module", 1, 0, "UdpCommandSender");
            return true;
        }();
        Q_UNUSED(registered);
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
        m_engine = std::make_unique<QQmlEngine>();
        m_language = std::make_unique<LanguageSet>(QCoreApplication::instance(), m_engine.get());
        // Port 0: a listener of its own; tests emit its signal directly.
        m_remote = std::make_unique<UdpCommandReceiver>(0);
        QQmlContext* ctx = m_engine->rootContext();
        ctx->setContextProperty("_mLanguageSet", m_language.get());
        ctx->setContextProperty("showLogo", false);
        ctx->setContextProperty("devName", "Orvantis");
        ctx->setContextProperty("versionNum", "V5.4N");
        ctx->setContextProperty("buildTime", "20260429");
        ctx->setContextProperty("c_udpCommandReceiver", m_remote.get());
        m_component = std::make_unique<QQmlComponent>(m_engine.get(), QUrl("qrc:/qmlsource/main.qml"));
        m_root.reset(m_component->create());
        ASSERT_TRUE(m_root) << m_component->errorString().toStdString();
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

    void unloadScreen()
    {
        m_root.reset();
        m_component.reset();
        m_remote.reset();
        m_language.reset();
        m_engine.reset();
    }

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
        QQmlProperty::write(content, "layer.enabled", false);
        QTest::qWait(20);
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
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<LanguageSet> m_language;
    std::unique_ptr<UdpCommandReceiver> m_remote;
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<QObject> m_root;
    QQuickWindow* m_window = nullptr;
    InformationCenter* m_center = nullptr;
    FakeCmdDialog* m_cmd = nullptr;
    FakeUdpCommandSender* m_sender = nullptr;
};
