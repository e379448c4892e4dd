// The whole station in a real window against the simulated head at its load
// preset: what the operator's machine pays for the live picture. Reports CPU
// per thread (from /proc, grouped by thread name), frames formed, presented
// and dropped, the latency from a frame's last datagram to the window's swap
// that first shows it, and the peak RSS. Run by scripts/bench-station, which
// gives it an X display and a network namespace of its own.
//
//   bench_station [--seconds S] [--warmup S] [--sim-args "ARGS"] [--screenshot PNG] [--coalesce-us US]
//                 [--settle-ms MS]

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
#include <optional>
#include <unistd.h>
#include <vector>

#include "BenchHost.h"
#include "MainWindow.h"
#include "PictureMailbox.h"
#include "Processing.h"
#include "ShowImage.h"
#include "UdpReceiver.h"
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

// The way of each frame from its last datagram to the screen, in stages:
// sent (the simulator's stamp of the frame's last datagram), formed (the
// worker starts forming the completed frame), handed (its display picture
// is in the display item's mailbox), taken (the interface thread made it
// the item's picture), synchronised (the scene graph took it), rendered and
// swapped (the first swap that shows it). Pictures are told apart by their
// image's cache key, so a picture replaced in the mailbox or by a newer one
// before any swap is never attributed a later frame's stamps.
struct FrameStages {
    double sent = -1, formed = -1, handed = -1, taken = -1, synced = -1, rendered = -1, swapped = -1;
    uint32_t serial = 0;
};

class PresentationClock
{
public:
    static constexpr int kStages = 6;
    static const char* stageName(int i)
    {
        static const char* names[kStages] = {"sent_to_formed", "formed_to_handed", "handed_to_taken",
                                             "taken_to_synced", "synced_to_rendered", "rendered_to_swapped"};
        return names[i];
    }

    // Worker thread, before forming.
    void forming() { m_formingAt = bench::wallMs(); }
    // Worker thread, after the picture was put in the mailbox.
    void handed(qint64 key, double sentMs, uint32_t serial)
    {
        FrameStages f;
        f.sent = sentMs;
        f.formed = m_formingAt;
        f.handed = bench::wallMs();
        f.serial = serial;
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_handed;
        m_recent.push_back({key, f});
        if (m_recent.size() > 64)
            m_recent.erase(m_recent.begin());
    }
    // Interface thread: the item took this picture from its mailbox.
    void taken(qint64 key)
    {
        const double now = bench::wallMs();
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& [k, f] : m_recent)
            if (k == key)
                f.taken = now;
    }
    // Scene graph synchronisation: the item's picture is what it takes.
    void synchronising(qint64 key)
    {
        const double now = bench::wallMs();
        std::lock_guard<std::mutex> lock(m_lock);
        if (key == m_lastSynced)
            return;
        for (const auto& [k, f] : m_recent)
            if (k == key) {
                m_synced = f;
                m_synced.synced = now;
                m_hasSynced = true;
                m_lastSynced = key;
            }
    }
    void rendered()
    {
        const double now = bench::wallMs();
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_hasSynced && m_synced.rendered < 0)
            m_synced.rendered = now;
    }
    void swapped()
    {
        const double now = bench::wallMs();
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_swaps;
        if (!m_hasSynced)
            return;
        m_hasSynced = false;
        m_synced.swapped = now;
        if (m_synced.rendered < 0)
            m_synced.rendered = now;
        if (!m_first.has_value())
            m_first = m_synced;
        if (m_measuring)
            m_presented.push_back(m_synced);
    }
    void startMeasuring()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_measuring = true;
        m_presented.clear();
        m_handed = 0;
        m_swaps = 0;
    }
    std::vector<FrameStages> presented() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_presented;
    }
    std::optional<FrameStages> first() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_first;
    }
    long handedCount() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_handed;
    }
    long swaps() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_swaps;
    }

    static double total(const FrameStages& f) { return f.swapped - f.sent; }
    static double stage(const FrameStages& f, int i)
    {
        const double t[kStages + 1] = {f.sent, f.formed, f.handed, f.taken, f.synced, f.rendered, f.swapped};
        // A picture taken without a stamp (it left the mailbox before the
        // bench's own stamp was made) counts its wait in the next stage.
        double from = t[i];
        for (int j = i; j >= 0 && from < 0; --j)
            from = t[j];
        double to = t[i + 1];
        return to < 0 || from < 0 ? 0 : to - from;
    }

private:
    mutable std::mutex m_lock;
    double m_formingAt = -1; // worker thread only
    std::vector<std::pair<qint64, FrameStages>> m_recent;
    FrameStages m_synced;
    bool m_hasSynced = false;
    qint64 m_lastSynced = 0;
    std::optional<FrameStages> m_first;
    bool m_measuring = false;
    std::vector<FrameStages> m_presented;
    long m_handed = 0;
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
    parser.addOption({"coalesce-us", "The receiver's gathering time after a batch (default: the station's).", "US"});
    parser.addOption({"settle-ms",
                      "Starts the head only after the window has shown a frame and then been idle this long "
                      "(default 0: the head streams as soon as the window is exposed, during its first renders).",
                      "MS", "0"});
    parser.process(app);
    if (parser.isSet("coalesce-us"))
        UdpReceiver::setCoalescing(std::chrono::microseconds(parser.value("coalesce-us").toLong()));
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
    ShowImage* display = window->findChild<ShowImage*>(QStringLiteral("c_cppShowImage"));
    if (!display) {
        say(QStringLiteral("station: no display item"));
        return 1;
    }

    PresentationClock clock;
    long formed = 0;
    std::vector<uint32_t> frameNumbers;
    QObject::connect(processing, &Processing::sig_packageInfo, window, [&](const VoDovuzidEVE::packageInfo& h) {
        if (h.packNumPerFrame == 0)
            return; // the start-up placeholder
        ++formed;
        frameNumbers.push_back(h.frameSerialNum);
    });
    // The worker announces each frame's packet type first thing when it forms a completed frame.
    QObject::connect(processing, &Processing::sigIsDoaType, window, [&](bool) { clock.forming(); },
                     Qt::DirectConnection);
    // Connected after the station's own hand-over: the picture is in the mailbox.
    QObject::connect(
        processing, &Processing::sigUpdatePixmap, window,
        [&](const QImage& picture) {
            const VoDovuzidEVE::packageInfo h = processing->currentFrameInfo();
            if (h.packNumPerFrame == 0)
                return;
            // The header is the frame's last packet's; its stamp is the simulator's send time.
            clock.handed(picture.cacheKey(), double(h.packTime1) * 1000.0 + double(h.packTime2), h.frameSerialNum);
        },
        Qt::DirectConnection);
    QObject::connect(display, &ShowImage::pictureTaken, window, [&] { clock.taken(display->picture().cacheKey()); });
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                     [&] { clock.synchronising(display->picture().cacheKey()); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window, [&] { clock.rendered(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { clock.swapped(); }, Qt::DirectConnection);

    // A head is connected by the operator once the window is up: with a settle
    // time the first frame of the stream no longer meets the window's start-up.
    if (const int settle = parser.value("settle-ms").toInt(); settle > 0) {
        QEventLoop shown;
        QTimer idle;
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, &shown, &QEventLoop::quit);
        QObject::connect(window, &QQuickWindow::frameSwapped, &idle, [&] { idle.start(settle); });
        idle.start(settle);
        QTimer::singleShot(30000, &shown, &QEventLoop::quit); // bounded whatever the window does
        shown.exec();
    }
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
    const std::vector<FrameStages> presented = clock.presented();
    std::vector<double> latency;
    for (const FrameStages& f : presented)
        latency.push_back(PresentationClock::total(f));
    auto missingFrom = [&](std::size_t from) {
        long missing = 0;
        for (std::size_t i = std::max<std::size_t>(from, 1); i < frameNumbers.size(); ++i)
            missing += std::max(0L, long(frameNumbers[i]) - long(frameNumbers[i - 1]) - 1);
        return missing;
    };
    const long missing = missingFrom(numbersAtStart);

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
    // Handed to the display but replaced by a newer picture before any swap
    // showed it (in the mailbox, or as the item's picture between two swaps).
    say(QStringLiteral("frames_superseded %1").arg(std::max(0L, clock.handedCount() - long(latency.size()))));
    say(QStringLiteral("frames_superseded_in_mailbox %1").arg(display->mailbox()->superseded()));
    say(QStringLiteral("window_swaps %1").arg(clock.swaps()));
    say(QStringLiteral("frames_dropped %1").arg(missing));
    say(QStringLiteral("frames_behind %1").arg(stats.framesBehind - statsAtStart.framesBehind));
    say(QStringLiteral("latency_presented_median_ms %1").arg(bench::percentile(latency, 0.5), 0, 'f', 2));
    say(QStringLiteral("latency_presented_p99_ms %1").arg(bench::percentile(latency, 0.99), 0, 'f', 2));
    // Where the time goes: each stage's median and p99, and the stages of the
    // slowest hundredth of the frames (their mean), which is what the p99 is made of.
    const double p99 = bench::percentile(latency, 0.99);
    for (int i = 0; i < PresentationClock::kStages; ++i) {
        std::vector<double> all, tail;
        for (const FrameStages& f : presented) {
            all.push_back(PresentationClock::stage(f, i));
            if (PresentationClock::total(f) >= p99)
                tail.push_back(PresentationClock::stage(f, i));
        }
        double tailMean = 0;
        for (double v : tail)
            tailMean += v / double(tail.size());
        say(QStringLiteral("stage_%1_ms median %2 p99 %3 slowest_1pct_mean %4")
                .arg(QLatin1String(PresentationClock::stageName(i)), -20)
                .arg(bench::percentile(all, 0.5), 0, 'f', 2)
                .arg(bench::percentile(all, 0.99), 0, 'f', 2)
                .arg(tailMean, 0, 'f', 2));
    }
    if (const std::optional<FrameStages> first = clock.first()) {
        QStringList stages;
        for (int i = 0; i < PresentationClock::kStages; ++i)
            stages << QStringLiteral("%1 %2").arg(QLatin1String(PresentationClock::stageName(i)))
                          .arg(PresentationClock::stage(*first, i), 0, 'f', 1);
        say(QStringLiteral("first_frame_latency_ms %1 (frame %2; %3)")
                .arg(PresentationClock::total(*first), 0, 'f', 1)
                .arg(first->serial)
                .arg(stages.join(QStringLiteral(", "))));
        const bench::FirstFrameSent sent = bench::firstFrameSent(head->readAllStandardOutput().toStdString());
        if (sent.serial == first->serial) {
            say(QStringLiteral("first_frame_from_first_datagram_ms %1").arg(first->swapped - sent.firstMs, 0, 'f', 1));
            say(QStringLiteral("first_frame_datagrams_ms %1").arg(sent.lastMs - sent.firstMs, 0, 'f', 1));
        }
    }
    say(QStringLiteral("frames_dropped_from_first %1").arg(missingFrom(0)));
    say(QStringLiteral("receiver_coalescing_us %1").arg(UdpReceiver::coalescing().count()));
    say(QStringLiteral("peak_rss_mib %1").arg(bench::statusMb("VmHWM:"), 0, 'f', 0));
    head->kill();
    head->waitForFinished(5000);
    harness.stop();
    return 0;
}
