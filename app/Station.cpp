#include "Station.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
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

namespace {

// OpenGL's renderer name, or empty when no OpenGL context can be made.
QString openGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    return renderer;
}

// False where the system has no graphics device at all (Linux without a DRI
// or NVIDIA device node): OpenGL can then only be Mesa's software rasteriser,
// and asking it for its name would load it (LLVM and the driver, about 50 MB
// that stay resident for good while the software adaptation draws).
bool hasGraphicsDevice()
{
#if defined(Q_OS_LINUX)
    const QDir dri(QStringLiteral("/dev/dri"));
    if (!dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System | QDir::Files).isEmpty())
        return true;
    return QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
#else
    return true;
#endif
}

} // namespace

void Station::prepareApplication()
{
    chooseRenderer();
    tuneAllocatorForFrames();
    orvSumImageDecoderWarnings();
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("nothing"));
}

// Where OpenGL is only a software rasteriser (no usable GPU: a virtual
// machine, a rugged laptop, a remote desktop), it renders the whole window
// for every new picture on threads of its own; Qt Quick's software
// adaptation draws the same scene and repaints only what changed. An
// explicit choice in the environment is left alone.
void Station::chooseRenderer()
{
    if (pickRenderer())
        repaintWithoutIdleDelay();
}

bool Station::pickRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        qCInfo(lcInterface).noquote() << QStringLiteral("renderer: as the environment chose (QT_QUICK_BACKEND=%1 QSG_RHI_BACKEND=%2)")
                                             .arg(qEnvironmentVariable("QT_QUICK_BACKEND"), qEnvironmentVariable("QSG_RHI_BACKEND"));
        return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
    }
    // The offscreen platform (tests, tools) keeps the question: it loads no
    // driver there.
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && !hasGraphicsDevice()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcInterface).noquote()
            << QStringLiteral("renderer: Qt Quick software adaptation (no graphics device: OpenGL would be a software "
                              "rasteriser, llvmpipe or softpipe)");
        return true;
    }
    const QString gl = openGlRenderer();
    static const QRegularExpression softwareGl(QStringLiteral("llvmpipe|softpipe|swrast"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (gl.contains(softwareGl)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcInterface).noquote() << QStringLiteral("renderer: Qt Quick software adaptation (OpenGL renders in software: %1)").arg(gl);
        return true;
    }
    qCInfo(lcInterface).noquote()
        << QStringLiteral("renderer: Qt Quick default (OpenGL: %1)").arg(gl.isEmpty() ? QStringLiteral("none") : gl);
    return false;
}

// The software adaptation draws on the interface thread when the window asks
// for an update, and the window platform grants that request only after an
// idle time of 5 ms (QT_QPA_UPDATE_IDLE_TIME) meant to gather changes: each
// new picture reached the screen 5 ms later than it could. The display item
// already repaints at most once per screen refresh, and animations advance
// on their own 16 ms timer, so the window is drawn at once instead. An
// explicit setting in the environment is left alone.
void Station::repaintWithoutIdleDelay()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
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
    // The codec row of the display settings says whether H.264 encodes:
    // asked when the settings are first opened, not at start-up, since the
    // question loads the video writer's libraries (FFmpeg, GDAL ...).
    QObject::connect(m_root.get(), SIGNAL(isSettingsOpenChanged()), m_mainWindow->center(), SLOT(probeH264()));
    return true;
}
