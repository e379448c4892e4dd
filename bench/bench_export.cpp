// Exports: EVD and NetCDF export speed in MB/s of recording, and the
// recording-to-MP4 conversion (frames formed, overlaid and encoded, MPEG-4
// part 2 or H.264) against a bare OpenCV video writer encoding the same
// frames with the same codec, in the same run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "BenchHost.h"
#include "AllocatorTuning.h"
#include "FileWriteEchoView.h"
#include "DisplaySettings.h"
#include "FrameComposer.h"
#include "NetCdfExport.h"
#include "PacketRing.h"
#include "Mp4Conversion.h"
#include "VideoFileWriter.h"
#include "BenchMain.h"

using VoDovuzidEVE::kPacketSize;
using VoDovuzidEVE::packageInfo;

namespace {

struct Case {
    const char* name;
    uint16_t beams;
    uint16_t rows;
    uint8_t dataWidth;
    uint16_t rowsPerPacket;
};

// The simulator's default frame and its load preset.
const Case kCases[] = {
    {"256x1000x8bit", 256, 1000, 0, 20},
    {"512x2000x16bit", 512, 2000, 1, 5},
};

// A recording of `frames` beam frames (type 0, 120 degrees, 50 m), cut
// into packets as a head cuts them.
QByteArray recording(const Case& c, int frames)
{
    const int b = c.dataWidth == 1 ? 2 : 1;
    const int packets = (c.rows + c.rowsPerPacket - 1) / c.rowsPerPacket;
    const std::size_t rowBytes = std::size_t(c.beams) * std::size_t(b);
    QByteArray bytes;
    bytes.reserve(qsizetype(frames) * packets * qsizetype(kPacketSize));
    std::vector<uint8_t> slot(kPacketSize);
    for (int f = 0; f < frames; ++f) {
        packageInfo h;
        h.packType = VoDovuzidEVE::PacketType::BeamData;
        h.dataWidth = c.dataWidth;
        h.numPerRow = c.beams;
        h.rowNumPerPack = c.rowsPerPacket;
        h.packNumPerFrame = uint16_t(packets);
        h.dataHeight = c.rows;
        h.frameSerialNum = uint32_t(f + 1);
        h.maxDist = 50.f;
        h.distReso = 50.f / float(c.rows);
        h.horAngleReso = 120.f;
        h.workCycle = 0.1f;
        h.acousticVelocity = 1500.f;
        h.utcTime = 1709820309042ull + uint64_t(f) * 100;
        std::strcpy(h.deviceName, "Bench");
        for (int p = 0; p < packets; ++p) {
            std::fill(slot.begin(), slot.end(), 0);
            h.packSerialNum = uint16_t(p);
            h.rowSerialNum = uint16_t(p * c.rowsPerPacket);
            h.encode(slot.data());
            for (std::size_t i = 0; i < rowBytes * c.rowsPerPacket; ++i) {
                const double v = 40 + 30 * std::sin(double(p * c.rowsPerPacket + i / rowBytes + f) / 9.0) +
                                 20 * std::cos(double(i % rowBytes) / 13.0);
                slot[packageInfo::kSize + i] = uint8_t(v);
            }
            bytes.append(reinterpret_cast<const char*>(slot.data()), qsizetype(slot.size()));
        }
    }
    return bytes;
}

// Threads of this process now.
int threadCount()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// EVD export of a recording already in the page cache: MB of recording per
// second of this thread's CPU time (the export is one thread; reading and
// writing the files are part of it).
void BM_EvdExport(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.DB");
    const QByteArray bytes = recording(c, c.rows > 1000 ? 10 : 40);
    writeFile(path, bytes);
    FileWriteEchoView exporter;
    const std::atomic<bool> keepGoing{true};
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::threadCpuSeconds();
        const FileWriteEchoView::Result r = exporter.convertFile(path, nullptr, keepGoing);
        const double t = bench::threadCpuSeconds() - t0;
        if (!r.ok) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(t);
        total += t;
    }
    state.SetLabel(c.name);
    state.counters["input_mb_per_s"] = double(bytes.size()) * double(state.iterations()) / total / 1e6;
}

// NetCDF export of the same recordings (deflate level 1 and shuffle, one
// chunk a ping), measured as the EVD export: MB of recording per second of
// this thread's CPU time, and the output's size against the recording's.
void BM_NetCdfExport(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.DB");
    const QByteArray bytes = recording(c, c.rows > 1000 ? 10 : 40);
    writeFile(path, bytes);
    NetCdfExport exporter(1);
    const std::atomic<bool> keepGoing{true};
    double total = 0;
    for (auto _ : state) {
        const double t0 = bench::threadCpuSeconds();
        const NetCdfExport::Result r = exporter.convertFile(path, nullptr, keepGoing);
        const double t = bench::threadCpuSeconds() - t0;
        if (!r.ok) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(t);
        total += t;
    }
    state.SetLabel(c.name);
    state.counters["input_mb_per_s"] = double(bytes.size()) * double(state.iterations()) / total / 1e6;
    state.counters["size_ratio"] = double(QFileInfo(dir.filePath("bench.nc")).size()) / double(bytes.size());
}

// The conversion as the frame worker runs it (read, assemble, form, mix,
// colour, mask, scale, frame texts, encode) against cv::VideoWriter alone
// writing the same frames (read back from our video), alternately in the
// same run. Frames per second of wall time (the writer encodes in a thread
// of its own, overlapping the next frame's forming), and CPU time per frame
// of all threads, which says what forming and overlays cost besides encoding,
// and CPU time per frame of the converting thread alone.
void mp4Export(benchmark::State& state, VideoFileWriter::Codec codec)
{
    const Case& c = kCases[state.range(0)];
    const bool h264 = codec == VideoFileWriter::Codec::H264;
    if (!VideoFileWriter::isAvailable(codec)) {
        state.SkipWithError("no H.264 encoder");
        return;
    }
    const int frames = 40;
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.DB");
    writeFile(path, recording(c, frames));
    DisplaySettings settings;
    settings.showWidth = 1024;
    settings.showHeight = 768;
    Mp4Conversion processing;
    processing.post(settings);
    processing.setCodec(codec);

    std::vector<cv::Mat> formed;
    double ours = 0, bare = 0, oursCpu = 0, bareCpu = 0, forming = 0;
    VideoFileWriter::QueueStats queue;
    int encoderThreads = 0;
    for (auto _ : state) {
        const double t0 = bench::wallSeconds();
        const double c0 = bench::processCpuSeconds();
        const double f0 = bench::threadCpuSeconds();
        processing.fStartMp4({path});
        while (processing.isConvertingMp4())
            processing.fMp4Step();
        const double t1 = bench::wallSeconds();
        const double c1 = bench::processCpuSeconds();
        forming += bench::threadCpuSeconds() - f0;
        const VideoFileWriter::QueueStats q = processing.encoderQueue();
        queue.encoderWaits += q.encoderWaits;
        queue.encoderWaitSeconds += q.encoderWaitSeconds;
        queue.callerWaits += q.callerWaits;
        queue.callerWaitSeconds += q.callerWaitSeconds;
        queue.encoderCpuSeconds += q.encoderCpuSeconds;
        if (formed.empty()) {
            cv::VideoCapture capture(dir.filePath("bench.mp4").toStdString(), cv::CAP_FFMPEG);
            cv::Mat frame;
            while (capture.read(frame))
                formed.push_back(frame.clone());
            if (int(formed.size()) != frames) {
                state.SkipWithError("the video does not hold every frame");
                return;
            }
        }
        const double t2 = bench::wallSeconds();
        const double c2 = bench::processCpuSeconds();
        cv::VideoWriter writer(dir.filePath("bare.mp4").toStdString(), cv::CAP_FFMPEG,
                               h264 ? cv::VideoWriter::fourcc('a', 'v', 'c', '1')
                                    : cv::VideoWriter::fourcc('m', 'p', '4', 'v'),
                               10, formed[0].size(), true);
        const int threadsBefore = threadCount();
        for (const cv::Mat& m : formed) {
            writer.write(m);
            if (&m == &formed[formed.size() / 2])
                encoderThreads = std::max(encoderThreads, threadCount() - threadsBefore + 1);
        }
        writer.release();
        state.SetIterationTime(t1 - t0);
        ours += t1 - t0;
        bare += bench::wallSeconds() - t2;
        oursCpu += c1 - c0;
        bareCpu += bench::processCpuSeconds() - c2;
    }
    const double n = double(state.iterations()) * frames;
    state.SetLabel(c.name);
    state.counters["ours_fps"] = n / ours;
    state.counters["bare_fps"] = n / bare;
    state.counters["ratio"] = bare / ours;
    state.counters["ours_cpu_ms"] = oursCpu * 1e3 / n;
    state.counters["bare_cpu_ms"] = bareCpu * 1e3 / n;
    state.counters["cpu_ratio"] = bareCpu / oursCpu;
    // The conversion's own thread (read, assemble, form, compose, texts,
    // and the file's opening and check), without the encoder's threads.
    state.counters["forming_cpu_ms"] = forming * 1e3 / n;
    // Who waited for whom between the converting thread and the encoder
    // thread, per recording of `frames` frames (the encoder's first wait is
    // for the first frame), and the time per frame.
    const double recordings = double(state.iterations());
    state.counters["encoder_waits"] = double(queue.encoderWaits) / recordings;
    state.counters["encoder_wait_ms"] = queue.encoderWaitSeconds * 1e3 / n;
    state.counters["caller_waits"] = double(queue.callerWaits) / recordings;
    state.counters["caller_wait_ms"] = queue.callerWaitSeconds * 1e3 / n;
    // CPU time of our encoder thread a frame, against bare_cpu_ms.
    state.counters["encoder_cpu_ms"] = queue.encoderCpuSeconds * 1e3 / n;
    // Threads the bare writer runs while it encodes (its caller's included).
    state.counters["bare_writer_threads"] = encoderThreads;
    state.counters["frame_width"] = formed.empty() ? 0 : formed[0].cols;
    state.counters["frame_height"] = formed.empty() ? 0 : formed[0].rows;
}

// The video picture of one fan frame (a beam fan of the former's size,
// 120 degrees, texts changing every frame) as the conversion makes it:
// 0 = composed as a 32-bit picture, then converted to BGR as the writer
// converts a picture; 1 = composed straight into the BGR frames of a ring of
// three, as the conversion does for fans. CPU time of this thread a frame.
void BM_VideoPicture(benchmark::State& state)
{
    const bool direct = state.range(0) == 1;
    DisplaySettings settings;
    settings.showWidth = 1024;
    settings.showHeight = 768;
    FrameComposer composer(FrameComposer::Output::Video);
    composer.setSettings(settings);
    QImage source(968, 560, QImage::Format_Indexed8);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.scanLine(y)[x] = uint8_t((x / 3 + y / 2 + x * y / 97) & 0xff);
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.numPerRow = 256;
    h.horAngleReso = 120.f;
    h.maxDist = 50.f;
    h.utcTime = 1709820309042ull;
    std::strcpy(h.deviceName, "Bench");
    const QSize size = composer.videoFrameSize(source, h);
    if (size.isEmpty()) {
        state.SkipWithError("no fan canvas");
        return;
    }
    std::vector<cv::Mat> ring(3);
    std::vector<uint64_t> contents(ring.size(), 0);
    for (cv::Mat& m : ring)
        m.create(size.height() & ~1, size.width() & ~1, CV_8UC3);
    std::size_t slot = 0;
    double cpu = 0;
    for (auto _ : state) {
        ++h.frameSerialNum;
        h.utcTime += 100;
        cv::Mat& out = ring[slot];
        const double c0 = bench::threadCpuSeconds();
        if (direct) {
            composer.composeVideo(source, h, BgrFrame{out.data, out.step, QSize(out.cols, out.rows), &contents[slot]});
        } else {
            const QImage picture = composer.compose(source, h);
            const cv::Mat bgra(out.rows, out.cols, CV_8UC4, const_cast<uchar*>(picture.constBits()),
                               std::size_t(picture.bytesPerLine()));
            cv::cvtColor(bgra, out, cv::COLOR_BGRA2BGR);
        }
        const double t = bench::threadCpuSeconds() - c0;
        benchmark::DoNotOptimize(out.data);
        state.SetIterationTime(t);
        cpu += t;
        slot = (slot + 1) % ring.size();
    }
    state.SetLabel(direct ? "into the BGR frame" : "picture, then BGR");
    state.counters["cpu_ms"] = cpu * 1e3 / double(state.iterations());
}

void BM_Mp4Export(benchmark::State& state)
{
    mp4Export(state, VideoFileWriter::Codec::Mpeg4Part2);
}

void BM_Mp4ExportH264(benchmark::State& state)
{
    mp4Export(state, VideoFileWriter::Codec::H264);
}

} // namespace

BENCHMARK(BM_EvdExport)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetCdfExport)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoPicture)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4Export)->DenseRange(0, 1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp4ExportH264)->DenseRange(0, 1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    return bench::runWithApplication(argc, argv);
}
