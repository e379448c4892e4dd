// The whole station in a real window against the simulated head at its load
// preset: what the operator's machine pays for the live picture. Reports CPU
// per thread (from /proc, grouped by thread name), frames formed, presented
// and dropped, the latency from a frame's last datagram to the window's swap
// that first shows it, and the peak RSS. Run by scripts/bench-station, which
// gives it an X display and a network namespace of its own.
//
//   bench_station [--seconds S] [--warmup S] [--sim-args "ARGS"] [--screenshot PNG]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "BenchHost.h"
#include "MainWindow.h"
#include "Processing.h"
#include "Station.h"
#include "StationHarness.h"
#include "packageInfo.h"

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// CPU seconds of each thread of this process, summed by thread name (the
// render threads of a software rasteriser share one name, for example).
std::map<QString, double> threadCpu()
{
    std::map<QString, double> byName;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // The main thread carries the executable's name; it is the interface thread.
        QString name = tid.toLongLong() == getpid() ? QStringLiteral("interface (main)")
                                                    : QString::fromUtf8(line.mid(open + 1, close - open - 1));
        // llvmpipe-0, llvmpipe-1 …: one entry for the rasteriser.
        name.replace(QRegularExpression(QStringLiteral("-\\d+$")), QStringLiteral("-*"));
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
        byName[name] += (fields.value(11).toDouble() + fields.value(12).toDouble()) / tick;
    }
    return byName;
}

// Which formed frame the window shows: the newest header handed to the
// display is taken by the scene graph's synchronisation (the interface
// thread is blocked then, so the picture it copies is that frame's or a
// newer one) and its latency is measured at the swap that follows.
class PresentationClock
{
public:
    void formed(double sentMs)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pending >= 0)
            ++m_superseded;
        m_pending = sentMs;
    }
    void synchronising()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pending >= 0)
            m_synced = m_pending;
        m_pending = -1;
    }
    void swapped()
    {
        const double now = bench::wallMs();
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_swaps;
        if (m_synced < 0)
            return;
        if (m_measuring)
            m_latency.push_back(now - m_synced);
        m_synced = -1;
    }
    void startMeasuring()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_measuring = true;
        m_latency.clear();
        m_superseded = 0;
        m_swaps = 0;
    }
    std::vector<double> latency() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_latency;
    }
    long superseded() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_superseded;
    }
    long swaps() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_swaps;
    }

private:
    mutable std::mutex m_lock;
    double m_pending = -1;
    double m_synced = -1;
    bool m_measuring = false;
    std::vector<double> m_latency;
    long m_superseded = 0;
    long m_swaps = 0;
};

QString rendererName(QQuickWindow* window)
{
    switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("OpenGL");
    case QSGRendererInterface::Vulkan:
        return QStringLiteral("Vulkan");
    default:
        return QStringLiteral("other");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A real X window (Xvfb): the drawing is what this measures.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"seconds", "Length of the measured run (default 60).", "S", "60"});
    parser.addOption({"warmup", "Streaming before the measurement starts (default 3).", "S", "3"});
    parser.addOption({"sim-args", "Simulator arguments (default --load).", "ARGS", "--load"});
    parser.addOption({"screenshot", "Saves the window as the run ends (to compare renderers).", "PNG"});
    parser.process(app);
    const double seconds = std::clamp(parser.value("seconds").toDouble(), 1.0, 3600.0);
    const double warmup = std::clamp(parser.value("warmup").toDouble(), 0.0, 60.0);

    StationHarness harness;
    QString error;
    if (!harness.start(&error)) {
        say(QStringLiteral("station: %1").arg(error));
        return 1;
    }
    QQuickWindow* window = harness.window();
    Processing* processing = harness.station()->mainWindow()->processing();

    PresentationClock clock;
    long formed = 0;
    std::vector<uint32_t> frameNumbers;
    QObject::connect(processing, &Processing::sig_packageInfo, window, [&](const VoDovuzidEVE::packageInfo& h) {
        if (h.packNumPerFrame == 0)
            return; // the start-up placeholder
        ++formed;
        frameNumbers.push_back(h.frameSerialNum);
        // The header is the frame's last packet's; its stamp is the simulator's send time.
        clock.formed(double(h.packTime1) * 1000.0 + double(h.packTime2));
    });
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [&] { clock.synchronising(); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { clock.swapped(); }, Qt::DirectConnection);

    const QStringList simArgs = QProcess::splitCommand(parser.value("sim-args"));
    std::unique_ptr<QProcess> head = harness.streamingHead(
        simArgs + QStringList{QStringLiteral("--seconds"), QString::number(warmup + seconds + 1)});
    if (!head) {
        say(QStringLiteral("simulator: did not start"));
        return 1;
    }

    std::map<QString, double> cpuStart;
    QElapsedTimer wall;
    long formedAtStart = 0;
    std::size_t numbersAtStart = 0;
    Processing::Stats statsAtStart;
    QTimer::singleShot(int(warmup * 1000), window, [&] {
        clock.startMeasuring();
        cpuStart = threadCpu();
        formedAtStart = formed;
        numbersAtStart = frameNumbers.size();
        statsAtStart = processing->stats();
        wall.start();
    });
    QEventLoop run;
    QTimer::singleShot(int((warmup + seconds) * 1000), &run, &QEventLoop::quit);
    run.exec();

    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
    const std::map<QString, double> cpuEnd = threadCpu();
    if (parser.isSet("screenshot"))
        window->grabWindow().save(parser.value("screenshot"));
    const Processing::Stats stats = processing->stats();
    const std::vector<double> latency = clock.latency();
    long missing = 0;
    for (std::size_t i = std::max<std::size_t>(numbersAtStart, 1); i < frameNumbers.size(); ++i)
        missing += std::max(0L, long(frameNumbers[i]) - long(frameNumbers[i - 1]) - 1);

    say(QStringLiteral("renderer: %1 (QT_QUICK_BACKEND=%2)")
            .arg(rendererName(window), qEnvironmentVariable("QT_QUICK_BACKEND", QStringLiteral("default"))));
    say(QStringLiteral("measured: %1 s after %2 s of streaming; simulator: %3").arg(elapsed, 0, 'f', 1).arg(warmup).arg(simArgs.join(' ')));
    double total = 0;
    std::vector<std::pair<double, QString>> rows;
    for (const auto& [name, end] : cpuEnd) {
        const auto start = cpuStart.find(name);
        const double used = end - (start == cpuStart.end() ? 0.0 : start->second);
        total += used;
        if (used > 0)
            rows.push_back({100.0 * used / elapsed, name});
    }
    std::sort(rows.rbegin(), rows.rend());
    say(QStringLiteral("cpu_total_percent %1").arg(100.0 * total / elapsed, 0, 'f', 1));
    for (const auto& [percent, name] : rows)
        say(QStringLiteral("cpu_thread %1 %2").arg(name, -20).arg(percent, 6, 'f', 1));
    say(QStringLiteral("frames_formed %1").arg(formed - formedAtStart));
    say(QStringLiteral("frames_formed_per_s %1").arg(double(formed - formedAtStart) / elapsed, 0, 'f', 1));
    say(QStringLiteral("frames_presented %1").arg(latency.size()));
    say(QStringLiteral("frames_superseded %1").arg(clock.superseded()));
    say(QStringLiteral("window_swaps %1").arg(clock.swaps()));
    say(QStringLiteral("frames_dropped %1").arg(missing));
    say(QStringLiteral("frames_behind %1").arg(stats.framesBehind - statsAtStart.framesBehind));
    say(QStringLiteral("latency_presented_median_ms %1").arg(bench::percentile(latency, 0.5), 0, 'f', 2));
    say(QStringLiteral("latency_presented_p99_ms %1").arg(bench::percentile(latency, 0.99), 0, 'f', 2));
    say(QStringLiteral("peak_rss_mib %1").arg(bench::statusMb("VmHWM:"), 0, 'f', 0));
    head->kill();
    head->waitForFinished(5000);
    harness.stop();
    return 0;
}
