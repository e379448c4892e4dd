/*
 * Sets up the harness: the constructor prepares the application and chains a process-wide message
 * handler once per process, then moves into the temporary folder and points the native user
 * settings there. start() builds the Station, waits for its window to be exposed and finds three
 * objects below its root by object name; stop() drops those pointers along with the station.
 * connectTo() and waitForSettingsPush() compare the simulator log's newest connection number with
 * m_connectionsBefore, which start() and connectTo() record. streamingHead() launches the
 * simulator aimed at the port the receiver reported.
 */
#include "StationHarness.h"

#include <atomic>

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "SimLog.h"
#include "Station.h"
#include "Wait.h"

namespace {

// The data receiver reports its port once it is bound, on its own thread and
// possibly before the station is fully built; its log line is the one
// report a harness cannot miss. Watched for the process's life, every line
// handed on to the handler before.
class PortReports
{
public:
    static void install()
    {
        // The lambda runs once per process, so the handler is chained only once however many
        // harnesses are built; s_next keeps whichever handler was installed before.
        static const bool installed = [] {
            s_next = qInstallMessageHandler(&PortReports::handler);
            return true;
        }();
        Q_UNUSED(installed);
    }
    static void reset() { s_port = 0; }
    static quint16 last() { return s_port; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
    {
        // The digits after the report's text become the port.
        static const QRegularExpression report(QStringLiteral("接收声纳udp 数据的端口：\\s*(\\d+)"));
        const auto m = report.match(msg);
        if (m.hasMatch())
            s_port = quint16(m.captured(1).toUInt());
        // Every message is passed on, matched or not, so later handlers still see it.
        if (s_next)
            s_next(type, context, msg);
    }
    static inline QtMessageHandler s_next = nullptr;
    // Atomic because the receiver logs from its own thread while the test thread reads it.
    static inline std::atomic<quint16> s_port{0};
};

} // namespace

StationHarness::StationHarness()
{
    static const bool prepared = [] {
        Station::prepareApplication();
        return true;
    }();
    Q_UNUSED(prepared);
    PortReports::install();
    m_previousDir = QDir::currentPath();
    // Without a temporary folder nothing moves, and start() then fails.
    if (m_dir.isValid()) {
        QDir::setCurrent(m_dir.path());
        // Settings written in native format land in this folder, so a restart in the same harness
        // finds them and separate harnesses share none.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("native")));
    }
}

StationHarness::~StationHarness()
{
    // The station goes before the working folder is restored.
    stop();
    QDir::setCurrent(m_previousDir);
}

bool StationHarness::start(QString* error)
{
    stop();
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Cleared so dataPort() waits for this station's report, not an earlier station's.
    PortReports::reset();
    // 0 when SIM_LOG cannot be read, since read() then yields no frames.
    m_connectionsBefore = SimLog::lastConnection(SimLog::read());
    m_station = std::make_unique<Station>(*qApp);
    if (!m_station->load(error))
        return false;
    m_window = qobject_cast<QQuickWindow*>(m_station->root());
    if (!m_window || !QTest::qWaitForWindowExposed(m_window, kWaitMs)) {
        *error = QStringLiteral("the main window was not shown");
        return false;
    }
    m_center = root()->findChild<InformationCenter*>(QStringLiteral("c_cppInformationCenter"));
    m_cmd = root()->findChild<CmdDialog*>(QStringLiteral("c_cppCmdDialog"));
    m_ini = root()->findChild<IniInfo*>(QStringLiteral("c_cppIniInfo"));
    if (!m_center || !m_cmd || !m_ini) {
        *error = QStringLiteral("the state model, command façade or settings are missing");
        return false;
    }
    return true;
}

void StationHarness::stop()
{
    // These point at the station's window and at objects below its root, so they are cleared with
    // it.
    m_window = nullptr;
    m_center = nullptr;
    m_cmd = nullptr;
    m_ini = nullptr;
    m_station.reset();
}

QObject* StationHarness::root() const
{
    return m_station ? m_station->root() : nullptr;
}

QQuickItem* StationHarness::item(const char* scope, const char* name) const
{
    // A scope that isn't found gives null rather than the root.
    QObject* parent = scope ? root()->findChild<QObject*>(QLatin1String(scope)) : root();
    return parent ? parent->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
}

void StationHarness::click(QQuickItem* target) const
{
    if (!target)
        return;
    // The item's centre in scene coordinates, which QTest takes as window coordinates.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

quint16 StationHarness::dataPort() const
{
    // Waits up to kWaitMs, so 0 comes back when no report arrived.
    waitUntil([] { return PortReports::last() != 0; });
    return PortReports::last();
}

bool StationHarness::connectTo(const QString& headIp) const
{
    // Recorded before the signals, so the connection this call makes counts as newer.
    m_connectionsBefore = SimLog::lastConnection(SimLog::read());
    emit m_center->sigCreateSearchThread(true);
    emit m_center->sigConnecting(true, headIp);
    return waitUntil([&] { return m_center->connectStatus() == InformationCenter::Connected; });
}

bool StationHarness::waitForSettingsPush() const
{
    // Re-reads the log file on each poll; the newest connection's commands, heartbeats left out,
    // must hold the settings push.
    return waitUntil([this] {
        const std::vector<SimFrame> frames = SimLog::read();
        return SimLog::lastConnection(frames) > m_connectionsBefore && SimLog::settingsPushDone(SimLog::commands(frames));
    });
}

std::unique_ptr<QProcess> StationHarness::streamingHead(const QStringList& arguments) const
{
    const quint16 port = dataPort();
    // Without a reported port no head is started.
    if (port == 0)
        return nullptr;
    auto head = std::make_unique<QProcess>();
    // The simulator's error output goes to the test's own, while its standard output stays
    // readable through the process.
    head->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    head->start(QStringLiteral(SONAR_SIM_PATH),
                QStringList{"--bind", "127.0.0.1", "--discovery-port", "0", "--command-port", "0", "--stream-to",
                            QStringLiteral("127.0.0.1:%1").arg(port)}
                    + arguments);
    if (!head->waitForStarted(kWaitMs))
        return nullptr;
    return head;
}
