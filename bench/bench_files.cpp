// Recording and playback files:
// - BM_RecordLive: the station's core (ring, data receiver on 127.0.0.1, frame
//   worker, state model) with the recorder on, fed by the simulator's load
//   preset (512 beams x 2000 rows x 16 bit at 40 Hz, ~16000 packets/s) for a
//   fixed time: packets lost on the way from the socket to the file, the
//   recorder thread's CPU, MB/s written.
// - BM_RecorderVsBareWrite: the recorder writing 29 frames of 400 packets
//   that arrive in the ring against a bare write() loop of the same frames to
//   the same folder, in one run: arg 0 the CPU time per byte into the page
//   cache, arg 1 the wall time until the data is on the disk (fdatasync).
// - BM_IndexRecording: RecordingIndex over a 500 MiB recording against a bare
//   sequential read of the same file, warm (in the page cache) and cold (the
//   file's pages dropped with posix_fadvise before each pass).
// Rates are medians over the passes. Files go to <executable's folder>/files-work
// (or --files_dir=DIR) and are removed at the end.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "AllocatorTuning.h"
#include "BenchHost.h"
#include "FileSave.h"
#include "FrameWorkerLink.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "Processing.h"
#include "RecordingFile.h"
#include "UdpReceiver.h"
#include "packageInfo.h"

namespace {

constexpr std::size_t kPacket = RecordingFile::kPacketSize;
using Clock = std::chrono::steady_clock;

double g_recordSeconds = 10.0;
std::string g_dir;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The machine's disk is shared and cached by the host: single passes vary
// several-fold, so rates are the median of the passes.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string filePath(const char* name) { return g_dir + "/" + name; }

// A frame of the load preset's size: `packets` records of one frame.
std::vector<uint8_t> frameRecords(uint32_t serial, int packets)
{
    std::vector<uint8_t> bytes(std::size_t(packets) * kPacket);
    for (int p = 0; p < packets; ++p) {
        VoDovuzidEVE::packageInfo h;
        h.dataWidth = 1;
        h.numPerRow = 512;
        h.rowNumPerPack = 5;
        h.packSerialNum = uint16_t(p);
        h.packNumPerFrame = uint16_t(packets);
        h.frameSerialNum = serial;
        h.workCycle = 0.025f;
        uint8_t* rec = bytes.data() + std::size_t(p) * kPacket;
        h.encode(rec);
        for (std::size_t i = VoDovuzidEVE::packageInfo::kSize; i < VoDovuzidEVE::packageInfo::kSize + 5120; ++i)
            rec[i] = uint8_t(i * 7 + p + serial);
    }
    return bytes;
}

void syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

void dropFromCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void removeRecording(const std::string& first)
{
    std::remove(first.c_str());
    for (int i = 1; i < 1000; ++i)
        if (std::remove(RecordingFile::continuationName(first, i).c_str()) != 0)
            break;
}

// ---------------------------------------------------------------- live run

struct LiveResult {
    double wallSeconds = 0;
    double streamSeconds = 0;
    long packetsSent = -1;
    long kernelDrops = -1;
    FileSave::Stats stats;
    std::uint64_t packetsInFiles = 0;
    std::uint64_t framesInFiles = 0;
    std::uint64_t incompleteFrames = 0;
    int files = 0;
    double load = 0;
    QString error;
};

LiveResult liveRecording()
{
    LiveResult r;
    InformationCenter info;
    info.setShowImageWidth(1024);
    info.setShowImageHeight(768);
    PacketRing ring;
    ring.commitMemory();
    Processing processing(&ring);
    FrameWorkerLink link(&info, &processing, nullptr);
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    // Half a GiB of file rollover, as in the station.
    FileSave recorder(&ring);

    QObject ui;
    int port = 0;
    QEventLoop bound;
    QObject::connect(&receiver, &UdpReceiver::sig_rSonarDataPort, &ui, [&](const QString& p) {
        port = p.toInt();
        bound.quit();
    });
    processing.start();
    receiver.start();
    QTimer::singleShot(3000, &bound, &QEventLoop::quit);
    bound.exec();
    if (port == 0) {
        r.error = QStringLiteral("the receiver reported no port");
        return r;
    }
    const std::string first = filePath("live.DB");
    removeRecording(first);
    if (!recorder.startRecording(QString::fromStdString(first))) {
        r.error = QStringLiteral("cannot record into ") + QString::fromStdString(first);
        return r;
    }

    QProcess sim;
    sim.setProgram(QStringLiteral(SONAR_SIM_PATH));
    sim.setArguments({QStringLiteral("--load"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("--command-port"), QStringLiteral("0"), QStringLiteral("--discovery-port"),
                      QStringLiteral("0"), QStringLiteral("--stream-to"), QStringLiteral("127.0.0.1:%1").arg(port),
                      QStringLiteral("--seconds"), QString::number(g_recordSeconds)});
    sim.setProcessChannelMode(QProcess::MergedChannels);
    r.load = bench::loadAverage();
    const auto t0 = Clock::now();
    sim.start();
    if (!sim.waitForStarted(5000)) {
        r.error = QStringLiteral("the simulator did not start: ") + sim.errorString();
        return r;
    }
    QEventLoop streaming;
    QObject::connect(&sim, &QProcess::finished, &streaming, &QEventLoop::quit);
    QTimer::singleShot(int(g_recordSeconds * 1000) + 10000, &streaming, &QEventLoop::quit);
    streaming.exec();
    r.streamSeconds = seconds(Clock::now() - t0);
    if (sim.state() != QProcess::NotRunning) {
        sim.kill();
        sim.waitForFinished(2000);
        r.error = QStringLiteral("the simulator did not stop in time");
    }
    QEventLoop drain;
    QTimer::singleShot(300, &drain, &QEventLoop::quit);
    drain.exec();
    recorder.stopRecording();
    r.wallSeconds = seconds(Clock::now() - t0);
    r.kernelDrops = bench::kernelDrops(port);
    receiver.stop();
    processing.stop();
    r.stats = recorder.stats();

    const QString out = QString::fromUtf8(sim.readAll());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("summary frames=\\d+ packets=(\\d+)")).match(out);
    if (m.hasMatch())
        r.packetsSent = m.captured(1).toLong();
    else if (r.error.isEmpty())
        r.error = QStringLiteral("no summary from the simulator: ") + out.right(300);

    // What is in the files: frames and whether each holds all its packets.
    for (int i = 0;; ++i) {
        const std::string name = i == 0 ? first : RecordingFile::continuationName(first, i);
        RecordingIndex index;
        if (!index.scanFile(name))
            break;
        ++r.files;
        r.packetsInFiles += index.wholePackets();
        r.framesInFiles += index.frameCount();
        const int fd = ::open(name.c_str(), O_RDONLY);
        for (const RecordingFrame& f : index.frames()) {
            uint8_t header[20];
            if (::pread(fd, header, sizeof header, off_t(f.offset)) == ssize_t(sizeof header)) {
                const uint32_t announced = uint32_t(header[18] | header[19] << 8);
                if (announced != f.packetCount)
                    ++r.incompleteFrames;
            }
        }
        ::close(fd);
    }
    removeRecording(first);
    return r;
}

void BM_RecordLive(benchmark::State& state)
{
    LiveResult r;
    for (auto _ : state) {
        r = liveRecording();
        state.SetIterationTime(r.wallSeconds);
    }
    if (!r.error.isEmpty()) {
        state.SkipWithError(r.error.toStdString().c_str());
        return;
    }
    // Every datagram the socket delivered went into the ring; the recorder
    // took all of them unless the writer lapped it.
    const double delivered = double(r.packetsSent) - double(std::max(0L, r.kernelDrops));
    state.SetLabel("sim --load 512x2000x16bit 40Hz, " + std::to_string(int(g_recordSeconds)) + " s");
    state.counters["packets_sent"] = double(r.packetsSent);
    state.counters["kernel_drops"] = double(r.kernelDrops);
    state.counters["packets_taken"] = double(r.stats.packetsTaken);
    state.counters["packets_lost"] = delivered - double(r.stats.packetsTaken);
    state.counters["packets_in_files"] = double(r.packetsInFiles);
    state.counters["packets_not_written"] = double(r.stats.packetsTaken) - double(r.packetsInFiles);
    state.counters["frames_in_files"] = double(r.framesInFiles);
    state.counters["incomplete_frames"] = double(r.incompleteFrames);
    state.counters["files"] = r.files;
    state.counters["packets_copied"] = double(r.stats.packetsCopied);
    state.counters["recorder_cpu_pct"] = 100.0 * r.stats.threadCpuSeconds / r.wallSeconds;
    state.counters["written_mb_s"] = double(r.stats.bytesWritten) / 1e6 / r.streamSeconds;
    state.counters["load_avg_1m"] = r.load;
}

// ------------------------------------------------------ recorder vs write()

constexpr int kDrainFrames = 29;
constexpr int kDrainPackets = 400; // 29 x 400 fit the ring's 12000 slots

// Arg 0: into the page cache, compared by CPU time per byte: the recorder's
// thread (ring scan, one write per run of slots) against the bare loop's thread (one
// write per frame); CPU time, because this thread fills the ring meanwhile
// and the machine is shared. Arg 1: until the data is on the disk, by wall
// time from the start to the end of fdatasync, the two alternately first.
void BM_RecorderVsBareWrite(benchmark::State& state)
{
    const bool synced = state.range(0) != 0;
    std::vector<uint8_t> frames;
    for (int f = 0; f < kDrainFrames; ++f) {
        const std::vector<uint8_t> one = frameRecords(uint32_t(f + 1), kDrainPackets);
        frames.insert(frames.end(), one.begin(), one.end());
    }
    const std::size_t frameBytes = std::size_t(kDrainPackets) * kPacket;
    const double bytes = double(frames.size());

    PacketRing ring;
    ring.commitMemory();
    FileSave recorder(&ring);
    const std::string ours = filePath("drain.DB");
    std::uint64_t copied = 0;
    const std::string bare = filePath("bare.DB");
    // Wall time of each pass until the last write returned (the recorder:
    // until its stop returned) and of the fdatasync after it, ms.
    std::vector<double> oursWriteMs, oursSyncMs, bareWriteMs, bareSyncMs;
    // Of the recorder's: until this thread had filled the ring, ms.
    std::vector<double> fillMs;

    // The recorder starts; this thread fills the ring as a receiver would (29
    // x 400 packets fit the ring, so nothing is overwritten however the
    // threads are scheduled); the stop returns once every frame is written
    // and the file closed.
    auto runOurs = [&]() -> double {
        std::remove(ours.c_str());
        const auto t0 = Clock::now();
        recorder.startRecording(QString::fromStdString(ours));
        for (std::size_t i = 0; i < frames.size() / kPacket; ++i)
            ring.push(frames.data() + i * kPacket, kPacket);
        fillMs.push_back(seconds(Clock::now() - t0) * 1e3);
        recorder.stopRecording();
        const auto written = Clock::now();
        if (synced)
            syncFile(ours);
        if (recorder.stats().bytesWritten != frames.size())
            state.SkipWithError("the recorder did not write every frame");
        copied += recorder.stats().packetsCopied;
        oursWriteMs.push_back(seconds(written - t0) * 1e3);
        oursSyncMs.push_back(seconds(Clock::now() - written) * 1e3);
        return synced ? seconds(Clock::now() - t0) : recorder.stats().threadCpuSeconds;
    };
    auto runBare = [&]() -> double {
        std::remove(bare.c_str());
        const auto t0 = Clock::now();
        const double cpu0 = bench::threadCpuSeconds();
        const int fd = ::open(bare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (int f = 0; f < kDrainFrames; ++f)
            if (::write(fd, frames.data() + std::size_t(f) * frameBytes, frameBytes) != ssize_t(frameBytes))
                state.SkipWithError("bare write failed");
        const auto written = Clock::now();
        if (synced)
            ::fdatasync(fd);
        ::close(fd);
        bareWriteMs.push_back(seconds(written - t0) * 1e3);
        bareSyncMs.push_back(seconds(Clock::now() - written) * 1e3);
        return synced ? seconds(Clock::now() - t0) : bench::threadCpuSeconds() - cpu0;
    };

    std::vector<double> oursRates, bareRates;
    int pass = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (pass++ % 2 == 0) {
            a = runOurs();
            b = runBare();
        } else {
            b = runBare();
            a = runOurs();
        }
        oursRates.push_back(bytes / 1e6 / a);
        bareRates.push_back(bytes / 1e6 / b);
        state.SetIterationTime(a + b);
    }
    std::remove(ours.c_str());
    std::remove(bare.c_str());
    state.SetLabel(synced ? "until on disk (fdatasync), wall time" : "into the page cache, CPU time");
    state.counters["recorder_mb_s"] = median(oursRates);
    state.counters["bare_mb_s"] = median(bareRates);
    state.counters["ratio"] = median(oursRates) / median(bareRates);
    // Packets the recorder copied out of the ring first (it fell half a ring
    // behind the filling thread) rather than writing them in place.
    state.counters["copied_pct"] = 100.0 * double(copied) / (double(pass) * double(frames.size() / kPacket));
    state.counters["recorder_write_ms"] = median(oursWriteMs);
    state.counters["bare_write_ms"] = median(bareWriteMs);
    state.counters["fill_ms"] = median(fillMs);
    if (synced) {
        state.counters["recorder_sync_ms"] = median(oursSyncMs);
        state.counters["bare_sync_ms"] = median(bareSyncMs);
    }
    state.counters["load_avg_1m"] = bench::loadAverage();
}

// ------------------------------------------------------------- indexing

void BM_IndexRecording(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    const std::string path = filePath("index.DB");
    // 500 MiB and one more frame, as a recorder leaves a full file.
    const int packets = 400;
    std::vector<RecordingFrame> expected;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::uint64_t size = 0;
        for (uint32_t f = 0; size < RecordingFile::kRolloverBytes; ++f) {
            const std::vector<uint8_t> frame = frameRecords(f, packets);
            expected.push_back({size, uint32_t(packets), f});
            if (::write(fd, frame.data(), frame.size()) != ssize_t(frame.size())) {
                state.SkipWithError("cannot write the recording");
                ::close(fd);
                return;
            }
            size += frame.size();
        }
        ::fdatasync(fd);
        ::close(fd);
    }
    std::vector<uint8_t> buffer(1 << 20);
    auto bareRead = [&]() -> std::uint64_t {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += std::uint64_t(n);
        ::close(fd);
        return total;
    };
    // Untimed: the disk has the file written back before the first timed pass.
    syncFile(path);
    bareRead();
    std::vector<double> indexRates, readRates;
    bool same = true;
    int pass = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        // Alternately first, so that neither profits from what the other left.
        for (int k = 0; k < 2; ++k) {
            const bool indexNow = (k == 0) == (pass % 2 == 0);
            if (cold)
                dropFromCache(path);
            const auto t0 = Clock::now();
            if (indexNow) {
                RecordingIndex index;
                index.scanFile(path);
                a = seconds(Clock::now() - t0);
                indexRates.push_back(double(index.fileSize()) / 1e6 / a);
                same = same && index.frameCount() == expected.size();
                for (std::size_t i = 0; same && i < expected.size(); ++i)
                    same = index.frames()[i].offset == expected[i].offset &&
                           index.frames()[i].packetCount == expected[i].packetCount &&
                           index.frames()[i].frameSerial == expected[i].frameSerial;
            } else {
                const double bytes = double(bareRead());
                b = seconds(Clock::now() - t0);
                readRates.push_back(bytes / 1e6 / b);
            }
        }
        ++pass;
        state.SetIterationTime(a + b);
    }
    std::remove(path.c_str());
    if (!same)
        state.SkipWithError("the index differs from the frames written");
    state.SetLabel(cold ? "cold cache" : "warm cache");
    state.counters["frames"] = double(expected.size());
    state.counters["index_mb_s"] = median(indexRates);
    state.counters["read_mb_s"] = median(readRates);
    state.counters["ratio"] = median(indexRates) / median(readRates);
}

BENCHMARK(BM_RecordLive)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RecorderVsBareWrite)->Arg(0)->Arg(1)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRecording)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // --record_seconds=s sets the length of the live recording (default 10 s,
    // at most 600); --files_dir=DIR where the files go.
    for (int i = 1; i < argc; ++i) {
        bool ours = true;
        if (std::strncmp(argv[i], "--record_seconds=", 17) == 0)
            g_recordSeconds = std::clamp(std::atof(argv[i] + 17), 1.0, 600.0);
        else if (std::strncmp(argv[i], "--files_dir=", 12) == 0)
            g_dir = argv[i] + 12;
        else
            ours = false;
        if (ours) {
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tuneAllocatorForFrames();
    QGuiApplication app(argc, argv);
    if (g_dir.empty())
        g_dir = (QCoreApplication::applicationDirPath() + QStringLiteral("/files-work")).toStdString();
    QDir().mkpath(QString::fromStdString(g_dir));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(QString::fromStdString(g_dir)).removeRecursively();
    return 0;
}
