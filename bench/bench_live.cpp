// Live run: the station's core (ring, data receiver, frame worker, state model
// and display item, wired as the application wires them) fed by the sonar-head
// simulator in load mode over loopback for a fixed time. Reports frames sent,
// shown and dropped, this process's CPU and peak memory, and the time from a
// frame's last packet leaving the simulator to its picture reaching the
// display item on the UI thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include "AllocatorTuning.h"
#include "BenchHost.h"
#include "BenchMain.h"
#include "FrameWorkerLink.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "Processing.h"
#include "ShowImage.h"
#include "UdpReceiver.h"

using VoDovuzidEVE::packageInfo;

namespace {

double g_seconds = 10.0;

// CPU time and page faults of the calling thread.
struct ThreadUse {
    double cpuMs = 0;
    long faults = 0;
};
ThreadUse threadUse()
{
    return ThreadUse{bench::threadCpuSeconds() * 1e3, bench::threadFaults()};
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct LiveResult {
    double wallSeconds = 0;
    double cpuPercent = 0;
    double peakRssMb = 0;
    double loadAverage = 0;
    long framesSent = -1;
    long packetsSent = -1;
    long framesShown = 0;
    long framesDropped = 0;
    long framesDroppedSteady = 0;
    long framesMissedAtStart = -1;
    double firstFrameLatencyMs = -1;
    // The same from the frame's first datagram, and how long the simulator
    // took to send all of them (its log: bench::firstFrameSent).
    double firstShownAt = -1;
    double firstFromFirstDatagramMs = -1;
    double firstDatagramsMs = -1;
    // The first frame's way: the simulator's stamp of its last packet, the
    // worker starting to form it, its picture handed over, and the header on
    // the GUI thread (ms of wall time); the worker's CPU and page faults from
    // the placeholder's hand-over to the first frame's (its preparation,
    // assembly, formation and composition).
    double firstSent = -1, firstFormed = -1, firstHanded = -1;
    double firstWorkerCpuMs = -1;
    long firstWorkerFaults = -1;
    long kernelDrops = -1;
    long kernelDropsSteady = -1;
    std::vector<double> latencyMs;
    QString error;
};

// The first frames of a stream pay for first use: the sector maps are built,
// the frame buffers and the worker thread's heap are touched for the first
// time. Drops after this much streaming are counted apart as the steady state's.
constexpr double kSteadyAfterSeconds = 1.0;

// The simulator streams for g_seconds; the measurement covers its whole run
// plus a short drain for the last frames in flight.
LiveResult liveRun()
{
    LiveResult r;
    InformationCenter info;
    info.setShowImageWidth(1024);
    info.setShowImageHeight(768);
    ShowImage display;
    PacketRing ring;
    ring.commitMemory();
    Processing processing(&ring);
    FrameWorkerLink link(&info, &processing, nullptr);
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));

    // Receivers live on this (UI) thread: worker emissions arrive queued, as in the application.
    QObject ui;
    QObject::connect(&processing, &Processing::sigUpdatePixmap, &display, &ShowImage::setImage);
    QObject::connect(&processing, &Processing::sig_packageInfo, &info, &InformationCenter::updateFromPackageInfo);
    // On the worker thread (direct connections): the worker announces each
    // frame's type first thing when it forms a completed frame.
    const QThread* uiThread = QThread::currentThread();
    double formingAt = -1;
    ThreadUse workerAtPlaceholder;
    bool firstHandedSeen = false;
    QObject::connect(&processing, &Processing::sigIsDoaType, &ui, [&](bool) { formingAt = bench::wallMs(); },
                     Qt::DirectConnection);
    QObject::connect(
        &processing, &Processing::sigUpdatePixmap, &ui,
        [&](const QImage&) {
            if (QThread::currentThread() == uiThread || firstHandedSeen)
                return;
            const packageInfo h = processing.currentFrameInfo();
            if (h.packNumPerFrame == 0) {
                workerAtPlaceholder = threadUse();
                return;
            }
            // Stamped before the thread's counters are read: reading them
            // is the benchmark's work, not the frame's.
            r.firstHanded = bench::wallMs();
            const ThreadUse use = threadUse();
            firstHandedSeen = true;
            r.firstFormed = formingAt;
            r.firstSent = double(h.packTime1) * 1000.0 + double(h.packTime2);
            r.firstWorkerCpuMs = use.cpuMs - workerAtPlaceholder.cpuMs;
            r.firstWorkerFaults = use.faults - workerAtPlaceholder.faults;
        },
        Qt::DirectConnection);
    std::vector<uint32_t> shownFrames;
    std::vector<double> shownAt; // seconds since the simulator started
    QElapsedTimer wall;
    QObject::connect(&processing, &Processing::sig_packageInfo, &ui, [&](const packageInfo& h) {
        if (h.packNumPerFrame == 0)
            return; // the start-up placeholder
        shownFrames.push_back(h.frameSerialNum);
        shownAt.push_back(wall.isValid() ? double(wall.nsecsElapsed()) * 1e-9 : 0.0);
        // The header is the frame's last packet's; its stamp is the simulator's send time.
        const double sent = double(h.packTime1) * 1000.0 + double(h.packTime2);
        const double now = bench::wallMs();
        if (r.latencyMs.empty())
            r.firstShownAt = now;
        r.latencyMs.push_back(now - sent);
    });

    int port = 0;
    QEventLoop bound;
    QObject::connect(&receiver, &UdpReceiver::sig_rSonarDataPort, &ui, [&](const QString& p) {
        port = p.toInt();
        bound.quit();
    });
    processing.start();
    emit processing.sigShowInitImg();
    receiver.start();
    QTimer::singleShot(3000, &bound, &QEventLoop::quit);
    bound.exec();
    if (port == 0) {
        r.error = QStringLiteral("the receiver reported no port");
        return r;
    }

    QProcess sim;
    sim.setProgram(QStringLiteral(SONAR_SIM_PATH));
    sim.setArguments({QStringLiteral("--load"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("--command-port"), QStringLiteral("0"), QStringLiteral("--discovery-port"),
                      QStringLiteral("0"), QStringLiteral("--stream-to"), QStringLiteral("127.0.0.1:%1").arg(port),
                      QStringLiteral("--seconds"), QString::number(g_seconds)});
    sim.setProcessChannelMode(QProcess::MergedChannels);

    r.loadAverage = bench::loadAverage();
    const double cpu0 = cpuSeconds();
    wall.start();
    sim.start();
    if (!sim.waitForStarted(5000)) {
        r.error = QStringLiteral("the simulator did not start: ") + sim.errorString();
        return r;
    }
    long dropsAtSteady = -1;
    QTimer::singleShot(int(kSteadyAfterSeconds * 1000), &ui, [&] { dropsAtSteady = bench::kernelDrops(port); });
    QEventLoop streaming;
    QObject::connect(&sim, &QProcess::finished, &streaming, &QEventLoop::quit);
    // Bounded whatever the simulator does.
    QTimer::singleShot(int(g_seconds * 1000) + 10000, &streaming, &QEventLoop::quit);
    streaming.exec();
    if (sim.state() != QProcess::NotRunning) {
        sim.kill();
        sim.waitForFinished(2000);
        r.error = QStringLiteral("the simulator did not stop in time");
    }
    QEventLoop drain;
    QTimer::singleShot(300, &drain, &QEventLoop::quit);
    drain.exec();
    r.wallSeconds = double(wall.nsecsElapsed()) * 1e-9;
    r.cpuPercent = 100.0 * (cpuSeconds() - cpu0) / r.wallSeconds;
    r.kernelDrops = bench::kernelDrops(port);
    if (r.kernelDrops >= 0 && dropsAtSteady >= 0)
        r.kernelDropsSteady = r.kernelDrops - dropsAtSteady;
    receiver.stop();
    processing.stop();
    r.peakRssMb = bench::statusMb("VmHWM:");

    const QString out = QString::fromUtf8(sim.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("summary frames=(\\d+) packets=(\\d+)")).match(out);
    if (m.hasMatch()) {
        r.framesSent = m.captured(1).toLong();
        r.packetsSent = m.captured(2).toLong();
    } else if (r.error.isEmpty()) {
        r.error = QStringLiteral("no summary from the simulator: ") + out.right(300);
    }
    r.framesShown = long(shownFrames.size());
    if (!shownFrames.empty()) {
        // The simulator numbers its frames from 1.
        r.framesMissedAtStart = long(shownFrames.front()) - 1;
        r.firstFrameLatencyMs = r.latencyMs.front();
        const bench::FirstFrameSent sent = bench::firstFrameSent(out.toStdString());
        if (sent.serial == shownFrames.front()) {
            r.firstFromFirstDatagramMs = r.firstShownAt - sent.firstMs;
            r.firstDatagramsMs = sent.lastMs - sent.firstMs;
        }
    }
    // Frames between the first and the last shown one that never reached the
    // display: dropped by the backlog rule (or lost whole on the way).
    for (std::size_t i = 1; i < shownFrames.size(); ++i) {
        const long missing = long(shownFrames[i]) - long(shownFrames[i - 1]) - 1;
        r.framesDropped += missing;
        if (shownAt[i] >= kSteadyAfterSeconds)
            r.framesDroppedSteady += missing;
    }
    return r;
}

void BM_LiveLoad(benchmark::State& state)
{
    LiveResult r;
    for (auto _ : state) {
        r = liveRun();
        state.SetIterationTime(r.wallSeconds);
    }
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    state.SetLabel("sim --load 512x2000x16bit 40Hz, " + std::to_string(int(g_seconds)) + " s");
    state.counters["frames_sent"] = double(r.framesSent);
    state.counters["packets_sent"] = double(r.packetsSent);
    state.counters["frames_shown"] = double(r.framesShown);
    state.counters["frames_dropped"] = double(r.framesDropped);
    state.counters["frames_dropped_steady"] = double(r.framesDroppedSteady);
    state.counters["frames_missed_at_start"] = double(r.framesMissedAtStart);
    state.counters["first_frame_latency_ms"] = r.firstFrameLatencyMs;
    state.counters["first_frame_from_first_datagram_ms"] = r.firstFromFirstDatagramMs;
    state.counters["first_frame_datagrams_ms"] = r.firstDatagramsMs;
    if (r.firstHanded >= 0 && r.firstFormed >= 0) {
        state.counters["first_sent_to_formed_ms"] = r.firstFormed - r.firstSent;
        state.counters["first_formed_to_handed_ms"] = r.firstHanded - r.firstFormed;
        state.counters["first_handed_to_shown_ms"] = r.firstSent + r.firstFrameLatencyMs - r.firstHanded;
        state.counters["first_worker_cpu_ms"] = r.firstWorkerCpuMs;
        state.counters["first_worker_faults"] = double(r.firstWorkerFaults);
    }
    state.counters["kernel_drops"] = double(r.kernelDrops);
    state.counters["kernel_drops_steady"] = double(r.kernelDropsSteady);
    state.counters["cpu_pct"] = r.cpuPercent;
    state.counters["peak_rss_mb"] = r.peakRssMb;
    state.counters["load_avg_1m"] = r.loadAverage;
    state.counters["latency_median_ms"] = bench::percentile(r.latencyMs, 0.5);
    state.counters["latency_p95_ms"] = bench::percentile(r.latencyMs, 0.95);
    state.counters["latency_max_ms"] = bench::percentile(r.latencyMs, 1.0);
}

BENCHMARK(BM_LiveLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // --live_seconds=s sets the length of the run (default 10 s, at most 120).
    if (const char* seconds = bench::takeOption(argc, argv, "--live_seconds="))
        g_seconds = std::clamp(std::atof(seconds), 1.0, 120.0);
    return bench::runWithApplication(argc, argv);
}
