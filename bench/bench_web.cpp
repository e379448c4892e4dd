// Browser view under load: the station's core (ring, data receiver, frame
// worker, state model) wired to the browser view as the application wires
// it, fed by the simulator's load preset over loopback, watched by WebSocket
// readers that decode every picture they get. Reports frames delivered per
// reader and second, the station's CPU (the process's less the readers'
// threads), the time from a frame's last packet leaving the simulator to its
// arrival at a reader, and the resident set early and late in the run.
// Throttled: one reader takes 2 Mbit/s (it reads that much and no more, so
// TCP holds the station back as a slow link would); the others should keep
// their rate and the station its memory.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include "AllocatorTuning.h"
#include "BenchHost.h"
#include "BenchMain.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "Processing.h"
#include "UdpReceiver.h"
#include "WebFrameHub.h"
#include "WebView.h"
#include "WebViewServer.h"

namespace {

// Length of each simulator run in seconds: it is passed to the simulator as --seconds, sets when
// the early resident set is sampled (a quarter of the run) and, plus 10 s, how long the run may
// take before it is cut off.
double g_seconds = 20.0;
// The view is built with this token and every reader sends it in its /ws query; the two must match
// for a reader to be let in.
const QString kToken = QStringLiteral("00112233445566778899aabbccddeeff");

// User plus system CPU time of the whole process, reader threads included. Seconds and
// microseconds are summed separately and then combined.
double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of this process's threads with the given name (the view's
// encoder and server name theirs).
double namedThreadsCpuSeconds(const std::string& name)
{
    // Each entry under /proc/self/task is one thread of this process, and its comm file holds the
    // thread's name.
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(("/proc/self/task/" + tid + "/comm").toStdString());
        std::string n;
        std::getline(comm, n);
        // The name must match exactly. The kernel keeps at most 15 characters of a thread name, so
        // a longer name given to a thread would never match here.
        if (n != name)
            continue;
        std::ifstream stat(("/proc/self/task/" + tid + "/stat").toStdString());
        std::string line;
        std::getline(stat, line);
        // Fields after the command's closing parenthesis: state is field 3,
        // utime and stime are fields 14 and 15.
        std::istringstream in(line.substr(line.rfind(')') + 2));
        // The text after the last ')' is split on spaces. Searching for the last ')' rather than
        // the first keeps a name that itself holds ')' or spaces from shifting the fields.
        std::string field;
        double utime = 0, stime = 0;
        // Counting starts at 3 because the first token is the state field. The loop stops at
        // stime, or earlier if the line runs out.
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14)
                utime = std::atof(field.c_str());
            if (i == 15)
                stime = std::atof(field.c_str());
        }
        // Converts clock ticks to seconds. For example, 250 ticks at 100 ticks per second add 2.5
        // s.
        total += (utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

double webThreadsCpuSeconds()
{
    // CPU of the view's encoder and server threads, the part of the station's CPU the browser view
    // itself costs.
    return namedThreadsCpuSeconds("web-encoder") + namedThreadsCpuSeconds("web-server");
}

// A viewer in a thread of its own: a WebSocket that decodes every picture,
// or (throttled) a bare TCP connection that reads at most `bytesPerSecond`
// and counts the WebSocket messages in what it read.
class Reader : public QObject
{
public:
    // A rate of 0 makes a decoding WebSocket reader; any other value is the throttled reader's
    // budget in bytes per second.
    Reader(quint16 port, qint64 bytesPerSecond) : m_port(port), m_rate(bytesPerSecond) {}

    // Runs in the reader's own thread, invoked there after moveToThread, so the sockets and timer
    // made here belong to that thread. The CPU baseline is for this thread alone.
    void begin()
    {
        m_cpu0 = bench::threadCpuSeconds();
        const QByteArray path = "/ws?token=" + kToken.toLatin1();
        if (m_rate == 0) {
            m_ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            connect(m_ws, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& m) { onMessage(m); });
            m_ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port) + QString::fromLatin1(path)));
            return;
        }
        m_tcp = new QTcpSocket(this);
        // The small read buffer keeps Qt from draining the kernel's socket buffer. Unread data
        // then stays in TCP's window and the station's sends stall, as they would on a slow link.
        m_tcp->setReadBufferSize(16 * 1024);
        m_tcp->connectToHost(QHostAddress::LocalHost, m_port);
        connect(m_tcp, &QTcpSocket::connected, this, [this, path] {
            // A hand-made upgrade request with a fixed key. The reply's headers are skipped in
            // readSlowly, not checked.
            m_tcp->write("GET " + path + " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        });
        auto* tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, [this] { readSlowly(); });
        // Ticks every 10 ms and reads m_rate/100 bytes per tick, so 100 ticks give m_rate per
        // second. For example, 250000 B/s gives 2500 bytes per tick.
        tick->start(10);
    }
    // Runs in the reader's thread through a blocking call from webRun, so the sockets are deleted
    // in the thread that owns them. It holds the lock because the main thread reads m_cpu and the
    // counters right after.
    void finish()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cpu = bench::threadCpuSeconds() - m_cpu0;
        delete m_ws;
        m_ws = nullptr;
        delete m_tcp;
        m_tcp = nullptr;
        qDeleteAll(findChildren<QTimer*>());
    }

    // Guards m_frames, m_latencyMs and m_cpu, which the reader thread writes and webRun reads.
    std::mutex m_mutex;
    long m_frames = 0;
    std::vector<double> m_latencyMs;
    double m_cpu = 0;

private:
    // A message is a 4-byte little-endian length n, n bytes of JSON, then the JPEG. For example, n
    // = 120 puts the JSON at bytes 4 to 123 and the picture from byte 124 on. A frame counts only
    // if its picture decodes.
    void onMessage(const QByteArray& m)
    {
        const double arrived = bench::wallMs();
        if (m.size() < 4)
            return;
        const quint32 n = qFromLittleEndian<quint32>(m.constData());
        const QJsonObject d = QJsonDocument::fromJson(m.mid(4, int(n))).object();
        const QImage picture = QImage::fromData(m.mid(4 + int(n)), "JPEG");
        std::lock_guard<std::mutex> lock(m_mutex);
        if (picture.isNull())
            return;
        ++m_frames;
        const double stamp = d.value("head").toObject().value("stamp").toDouble();
        // A missing or zero stamp gives no latency sample. A present stamp is compared with the
        // arrival time, both read as wall-clock milliseconds.
        if (stamp > 0)
            m_latencyMs.push_back(arrived - stamp);
    }

    void readSlowly()
    {
        if (!m_tcp)
            return;
        // Takes at most one tick's share of bytes; the rest waits in the socket.
        const QByteArray got = m_tcp->read(m_rate / 100);
        m_stream += got;
        if (!m_upgraded) {
            // Until the blank line that ends the HTTP reply arrives, nothing after it is parsed.
            // The bytes that follow it belong to the first frames.
            const int end = m_stream.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_stream.remove(0, end + 4);
            m_upgraded = true;
        }
        // Server frames: FIN/opcode, length (7, 16 or 64 bits), no mask;
        // payloads are only counted, not kept.
        for (;;) {
            // m_remaining counts the payload bytes of the current frame still to be discarded. It
            // carries over between ticks, so a frame split across reads is counted once its last
            // byte is consumed, and only if it is binary (opcode 2).
            if (m_remaining > 0) {
                const qint64 take = std::min<qint64>(m_remaining, m_stream.size());
                m_stream.remove(0, int(take));
                m_remaining -= take;
                if (m_remaining > 0)
                    return;
                if (m_opcode == 2) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_frames;
                }
            }
            if (m_stream.size() < 2)
                return;
            // The low 7 bits of the second byte give the length; 126 and 127 announce a 16-bit or
            // 64-bit length after them. For example, bytes 0x82 0x7E 0x01 0x00 are a binary frame
            // of 256 bytes with a 4-byte header.
            qint64 length = quint8(m_stream.at(1)) & 0x7f;
            int header = 2;
            if (length == 126) {
                // Nothing has been removed yet, so an incomplete extended length is parsed again
                // on a later tick.
                if (m_stream.size() < 4)
                    return;
                length = qFromBigEndian<quint16>(m_stream.constData() + 2);
                header = 4;
            } else if (length == 127) {
                if (m_stream.size() < 10)
                    return;
                length = qint64(qFromBigEndian<quint64>(m_stream.constData() + 2));
                header = 10;
            }
            m_opcode = quint8(m_stream.at(0)) & 0x0f;
            m_stream.remove(0, header);
            m_remaining = length;
            // A zero-length binary frame is counted here, because the payload branch above only
            // runs when bytes remain.
            if (length == 0 && m_opcode == 2) {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_frames;
            }
        }
    }

    quint16 m_port;
    qint64 m_rate;
    QWebSocket* m_ws = nullptr;
    QTcpSocket* m_tcp = nullptr;
    QByteArray m_stream;
    qint64 m_remaining = 0;
    int m_opcode = 0;
    bool m_upgraded = false;
    double m_cpu0 = 0;
};

// The measurements of one run. A non-empty error means the run failed, and report then skips the
// benchmark.
struct WebResult {
    double wallSeconds = 0;
    double stationCpuPercent = 0;
    double webCpuPercent = 0;
    double rssEarlyMb = 0;
    double rssLateMb = 0;
    double maxBacklogKb = 0;
    long framesShown = 0;
    quint64 framesEncoded = 0;
    std::vector<double> fastRates; // frames per second per fast reader
    // -1 means the run had no throttled reader; report adds slow_reader_fps only when the value is
    // 0 or more.
    double slowRate = -1;
    std::vector<double> latencyMs;
    std::vector<double> displayLatencyMs; // to the frame worker's output, for comparison
    QString error;
};

// The order matters: build the station, wait for both ports, connect the readers and wait until
// the server counts them, then stream, sample and collect.
WebResult webRun(int fastReaders, bool throttled)
{
    WebResult r;
    InformationCenter info;
    info.setShowImageWidth(1024);
    info.setShowImageHeight(768);
    PacketRing ring;
    // Memory is committed before the frame worker and the receiver are given the ring.
    ring.commitMemory();
    Processing processing(&ring, &info);
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    WebView view(kToken, 75);
    QObject ui;
    QObject::connect(&processing, &Processing::sig_packageInfo, &info, &InformationCenter::updateFromPackageInfo);
    // ui serves as the context object for the lambdas that write this function's locals. Packets
    // with packNumPerFrame 0 are skipped. The send time reads packTime1 as seconds and packTime2
    // as milliseconds, so 100 and 250 give 100250 ms.
    QObject::connect(&processing, &Processing::sig_packageInfo, &ui, [&](const VoDovuzidEVE::packageInfo& h) {
        if (h.packNumPerFrame == 0)
            return;
        ++r.framesShown;
        r.displayLatencyMs.push_back(bench::wallMs() - (double(h.packTime1) * 1000.0 + double(h.packTime2)));
    });
    // As the application wires it: the frame worker drops its picture at the hub.
    const std::shared_ptr<WebFrameHub> hub = view.hub();
    // With a direct connection, submitImage, submitGeometry and submitInfo run in whichever thread
    // emits, not in the view's event loop.
    QObject::connect(&processing, &Processing::sigUpdatePixmap, &view, [hub](const QImage& i) { hub->submitImage(i); },
                     Qt::DirectConnection);
    QObject::connect(&processing, &Processing::sigViewGeometry, &view,
                     [hub](const ViewGeometry& g) { hub->submitGeometry(g); }, Qt::DirectConnection);
    QObject::connect(&processing, &Processing::sig_packageInfo, &view,
                     [hub](const VoDovuzidEVE::packageInfo& i) { hub->submitInfo(i); }, Qt::DirectConnection);

    quint16 webPort = 0;
    int dataPort = 0;
    QEventLoop ready;
    // The loop quits once both ports are known, whichever signal comes second.
    QObject::connect(&view, &WebView::started, &ui, [&](const QString& url) {
        webPort = quint16(QUrl(url).port());
        if (dataPort)
            ready.quit();
    });
    QObject::connect(&receiver, &UdpReceiver::sig_rSonarDataPort, &ui, [&](const QString& p) {
        dataPort = p.toInt();
        if (webPort)
            ready.quit();
    });
    WebListen where;
    where.address = QHostAddress::LocalHost;
    view.start(where);
    processing.start();
    emit processing.sigShowInitImg();
    receiver.start();
    // Waits at most 5 s for the ports; if either is still 0, the run ends with an error.
    QTimer::singleShot(5000, &ready, &QEventLoop::quit);
    ready.exec();
    if (!webPort || !dataPort) {
        r.error = QStringLiteral("no port from the receiver or the view");
        return r;
    }

    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<Reader*> readers;
    const int total = fastReaders + (throttled ? 1 : 0);
    for (int i = 0; i < total; ++i) {
        const bool slow = throttled && i == total - 1;
        auto thread = std::make_unique<QThread>();
        // 2,000,000 / 8 = 250,000 bytes per second. When throttled, the reader with the last index
        // is the slow one.
        auto* reader = new Reader(webPort, slow ? 2'000'000 / 8 : 0);
        reader->moveToThread(thread.get());
        thread->start();
        // begin is queued, so it runs in the reader's new thread after that thread has started.
        QMetaObject::invokeMethod(reader, [reader] { reader->begin(); }, Qt::QueuedConnection);
        readers.push_back(reader);
        threads.push_back(std::move(thread));
    }
    // Waits until the server counts every reader, or 5 s at most. After the timeout the run goes
    // on regardless.
    QEventLoop watching;
    QTimer::singleShot(5000, &watching, &QEventLoop::quit);
    auto poll = new QTimer(&ui);
    QObject::connect(poll, &QTimer::timeout, &ui, [&] {
        if (view.server()->viewers() == total)
            watching.quit();
    });
    poll->start(20);
    watching.exec();
    delete poll;

    QProcess sim;
    sim.setProgram(QStringLiteral(SONAR_SIM_PATH));
    sim.setArguments({"--load", "--bind", "127.0.0.1", "--command-port", "0", "--discovery-port", "0", "--stream-to",
                      QStringLiteral("127.0.0.1:%1").arg(dataPort), "--seconds", QString::number(g_seconds)});
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // The baselines are taken just before the simulator starts, so the setup's CPU is left out.
    const double cpu0 = processCpuSeconds();
    const double webCpu0 = webThreadsCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    sim.start();
    if (!sim.waitForStarted(5000)) {
        r.error = QStringLiteral("the simulator did not start");
        return r;
    }
    // Samples the early resident set a quarter into the run: g_seconds × 250 ms, which is 5000 ms
    // for 20 s.
    QTimer::singleShot(int(g_seconds * 250), &ui, [&] { r.rssEarlyMb = bench::statusMb("VmRSS:"); });
    auto sampler = new QTimer(&ui);
    // The largest server backlog seen, sampled every 50 ms and kept in KiB.
    QObject::connect(sampler, &QTimer::timeout, &ui,
                     [&] { r.maxBacklogKb = std::max(r.maxBacklogKb, double(view.server()->backlog()) / 1024.0); });
    sampler->start(50);
    QEventLoop streaming;
    QObject::connect(&sim, &QProcess::finished, &streaming, &QEventLoop::quit);
    QTimer::singleShot(int(g_seconds * 1000) + 10000, &streaming, &QEventLoop::quit);
    streaming.exec();
    delete sampler;
    // A simulator still running is killed and the run marked as failed; the measurements are still
    // collected.
    if (sim.state() != QProcess::NotRunning) {
        sim.kill();
        sim.waitForFinished(2000);
        r.error = QStringLiteral("the simulator did not stop in time");
    }
    r.wallSeconds = double(wall.nsecsElapsed()) * 1e-9;
    r.rssLateMb = bench::statusMb("VmRSS:");
    // Can exceed 100 because it adds up two named threads.
    r.webCpuPercent = 100.0 * (webThreadsCpuSeconds() - webCpu0) / r.wallSeconds;
    double readersCpu = 0;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        Reader* reader = readers[i];
        // Blocks until finish has run in the reader's thread. Only after that are the reader's
        // fields read under its lock.
        QMetaObject::invokeMethod(reader, [reader] { reader->finish(); }, Qt::BlockingQueuedConnection);
        std::lock_guard<std::mutex> lock(reader->m_mutex);
        readersCpu += reader->m_cpu;
        const double rate = double(reader->m_frames) / r.wallSeconds;
        if (throttled && i == readers.size() - 1)
            r.slowRate = rate;
        else
            r.fastRates.push_back(rate);
        r.latencyMs.insert(r.latencyMs.end(), reader->m_latencyMs.begin(), reader->m_latencyMs.end());
    }
    // Station CPU is the process's CPU less the readers' thread CPU. For example, 30 s of process
    // CPU less 8 s of readers over 20 s of wall time gives 110%.
    r.stationCpuPercent = 100.0 * (processCpuSeconds() - cpu0 - readersCpu) / r.wallSeconds;
    r.framesEncoded = hub->encodedFrames();
    for (std::size_t i = 0; i < readers.size(); ++i) {
        // Each thread is stopped and joined before its reader is deleted, so no reader is deleted
        // while its thread still runs.
        threads[i]->quit();
        threads[i]->wait();
        delete readers[i];
    }
    receiver.stop();
    processing.stop();
    return r;
}

// Every rate divides a count by the run's wall seconds. A failed run only reports its error.
void report(benchmark::State& state, const WebResult& r)
{
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    state.counters["frames_shown_per_s"] = double(r.framesShown) / r.wallSeconds;
    state.counters["frames_encoded_per_s"] = double(r.framesEncoded) / r.wallSeconds;
    if (!r.fastRates.empty()) {
        state.counters["reader_fps_min"] = *std::min_element(r.fastRates.begin(), r.fastRates.end());
        state.counters["reader_fps_max"] = *std::max_element(r.fastRates.begin(), r.fastRates.end());
    }
    if (r.slowRate >= 0)
        state.counters["slow_reader_fps"] = r.slowRate;
    state.counters["station_cpu_pct"] = r.stationCpuPercent;
    state.counters["web_threads_cpu_pct"] = r.webCpuPercent;
    state.counters["frame_worker_latency_median_ms"] = bench::percentile(r.displayLatencyMs, 0.5);
    state.counters["rss_early_mb"] = r.rssEarlyMb;
    state.counters["rss_late_mb"] = r.rssLateMb;
    state.counters["backlog_max_kb"] = r.maxBacklogKb;
    state.counters["latency_median_ms"] = bench::percentile(r.latencyMs, 0.5);
    state.counters["latency_p95_ms"] = bench::percentile(r.latencyMs, 0.95);
    state.counters["load_avg_1m"] = bench::loadAverage();
}

void BM_WebViewers(benchmark::State& state)
{
    WebResult r;
    for (auto _ : state) {
        r = webRun(int(state.range(0)), false);
        // The floor of 1 ms keeps the manual time above zero when a run fails early. With one
        // iteration, report gets that run's result.
        state.SetIterationTime(std::max(r.wallSeconds, 1e-3));
    }
    state.SetLabel("sim --load, " + std::to_string(int(g_seconds)) + " s, " + std::to_string(state.range(0))
                   + " decoding readers");
    report(state, r);
}

void BM_WebThrottledReader(benchmark::State& state)
{
    WebResult r;
    for (auto _ : state) {
        r = webRun(3, true);
        state.SetIterationTime(std::max(r.wallSeconds, 1e-3));
    }
    state.SetLabel("sim --load, " + std::to_string(int(g_seconds)) + " s, 3 readers + 1 at 2 Mbit/s");
    report(state, r);
}

// The argument 0 measures the station with no viewers, and 4 with four decoding readers. Manual
// time reports each run's wall seconds.
BENCHMARK(BM_WebViewers)->Arg(0)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WebThrottledReader)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // --web_seconds=s sets the length of each run (default 20 s, at most 120).
    if (const char* seconds = bench::takeOption(argc, argv, "--web_seconds="))
        g_seconds = std::clamp(std::atof(seconds), 1.0, 120.0);
    // Runs the registered benchmarks under the application that bench::runWithApplication sets up.
    return bench::runWithApplication(argc, argv);
}
