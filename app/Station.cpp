#include "Station.h"

#include <QApplication>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml>

#include "AllocatorTuning.h"
#include "CmdDialog.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "MainWindow.h"
#include "OpenCVCreateVideo.h"
#include "ScreenShot.h"
#include "ShowImage.h"
#include "UdpCommandReceiver.h"
#include "UdpCommandSender.h"
#include "OrvLog.h"

void Station::prepareApplication()
{
    tuneAllocatorForFrames();
    orvSumImageDecoderWarnings();
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("nothing"));
}

void Station::registerInterfaceTypes()
{
    qmlRegisterType<ShowImage>("ShowImage.module", 1, 0, "ShowImage");
    qmlRegisterType<ScreenShot>("ScreenShot.module", 1, 0, "ScreenShot");
    qmlRegisterType<IniInfo>("IniInfo.module", 1, 0, "IniInfo");
    qmlRegisterType<InformationCenter>("InformationCenter.module", 1, 0, "InformationCenter");
    qmlRegisterType<OpenCVCreateVideo>("OpenCVCreateVideo.module", 1, 0, "OpenCVCreateVideo");
}

void Station::registerCommandTypes()
{
    qmlRegisterType<CmdDialog>("CmdDialog.module", 1, 0, "CmdDialog");
    qmlRegisterType<UdpCommandSender>("UdpCommandSender.module", 1, 0, "UdpCommandSender");
}

Station::Station(QApplication& app)
    : Station(app, Parts())
{
}

Station::Station(QApplication& app, Parts parts)
    : m_app(app), m_parts(parts)
{
}

Station::~Station()
{
    m_mainWindow.reset();
    m_root.reset();
    m_component.reset();
    m_remoteCommands.reset();
    m_languages.reset();
    m_engine.reset();
}

bool Station::load(QString* error)
{
    registerInterfaceTypes();
    m_parts.registerCommandTypes();
    m_engine = std::make_unique<QQmlEngine>();
    m_languages = std::make_unique<LanguageSet>(&m_app, m_engine.get());
    QQmlContext* context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("_mLanguageSet"), m_languages.get());
    context->setContextProperty(QStringLiteral("showLogo"), false);
    context->setContextProperty(QStringLiteral("devName"), QStringLiteral("Orvantis"));
    context->setContextProperty(QStringLiteral("versionNum"), QStringLiteral("V5.4N"));
    context->setContextProperty(QStringLiteral("buildTime"), QStringLiteral("20260429"));
    m_remoteCommands = std::make_unique<UdpCommandReceiver>(m_parts.remoteCommandPort);
    context->setContextProperty(QStringLiteral("c_udpCommandReceiver"), m_remoteCommands.get());

    m_component = std::make_unique<QQmlComponent>(m_engine.get(), QUrl(QStringLiteral("qrc:/qmlsource/main.qml")));
    m_root.reset(m_component->create());
    qCDebug(lcInterface) << m_component->errors();

    if (!m_root) {
        if (error)
            *error = QStringLiteral("the main screen could not be built: %1").arg(m_component->errorString());
        return false;
    }
    // Without workers, nothing needs the objects the wiring looks for.
    if (!m_parts.startWorkers)
        return true;
    if (!MainWindow::findScreenObjects(m_root.get(), error))
        return false;
    m_mainWindow = std::make_unique<MainWindow>(m_root.get());
    return true;
}
