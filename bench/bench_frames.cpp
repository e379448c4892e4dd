// Frame assembly and the frame pipeline: CPU time per frame.
#include <ctime>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "BenchHost.h"
#include "AllocatorTuning.h"
#include "FrameAssembler.h"
#include "DisplaySettings.h"
#include "PacketRing.h"
#include "Processing.h"
#include "BenchMain.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Builds one packet-sized buffer whose bytes all equal the low byte of `serial`, then encodes a
// header for 5544 values per row and one row per packet over its start.
std::vector<uint8_t> slot(uint32_t frame, uint16_t serial, uint16_t packets)
{
    std::vector<uint8_t> s(VoDovuzidEVE::kPacketSize, uint8_t(serial));
    packageInfo h;
    h.numPerRow = 5544;
    h.rowNumPerPack = 1;
    h.packSerialNum = serial;
    h.packNumPerFrame = packets;
    h.frameSerialNum = frame;
    h.encode(s.data());
    return s;
}

// Reuses one buffer for every packet of a frame. For each p from 0 to packets-1 it decodes the
// header, rewrites serial number, packet count and frame number, re-encodes it and hands the
// buffer to addPacket. The payload bytes stay as slot left them.
void feed(FrameAssembler& a, uint32_t frame, uint16_t packets, std::vector<uint8_t>& packet)
{
    for (uint16_t p = 0; p < packets; ++p) {
        packageInfo h = packageInfo::decode(packet.data());
        h.packSerialNum = p;
        h.packNumPerFrame = packets;
        h.frameSerialNum = frame;
        h.encode(packet.data());
        a.addPacket(packet.data());
    }
}

// Assembling and taking one frame of N full packets. The slots have held
// full-capacity frames before, so a cost that followed the capacity would show.
void BM_AssembleFrame(benchmark::State& state)
{
    const auto packets = uint16_t(state.range(0));
    FrameAssembler a;
    std::vector<uint8_t> out(VoDovuzidEVE::kFrameBufferSize);
    std::vector<uint8_t> packet = slot(0, 0, 1);
    packageInfo h;
    // Two priming frames of 12000 packets each, numbered 1 and 2, so the timed frames below run on
    // slots that have held full frames.
    feed(a, 1, 12000, packet);
    feed(a, 2, 12000, packet);
    // Timed frames start at 3 and count up, so no frame number repeats one the assembler has
    // already seen.
    uint32_t frame = 3;
    for (auto _ : state) {
        // Only this thread's CPU time is counted, and it is handed to the framework as the manual
        // iteration time.
        const double t0 = bench::threadCpuSeconds();
        feed(a, frame++, packets, packet);
        benchmark::DoNotOptimize(a.takeFrame(h, out.data()));
        state.SetIterationTime(bench::threadCpuSeconds() - t0);
    }
    // Grows linearly with the argument: 1000 packets give 1000 × kPayloadPerPacket / 1e6.
    state.counters["MB_per_frame"] = double(packets) * VoDovuzidEVE::kPayloadPerPacket / 1e6;
}

// The ring is declared before proc, so it is built first and proc gets a pointer to a constructed
// ring. The constructor posts the 1280 x 800 display settings before any frame is processed.
struct Pipeline {
    Pipeline()
    {
        DisplaySettings s;
        s.showWidth = 1280;
        s.showHeight = 800;
        proc.post(s);
    }
    PacketRing ring;
    Processing proc{&ring};
};

// One beam-data frame through formation, mixing, mask and sector scale for a
// 1280 x 800 display.
void BM_ProcessBeamFrame(benchmark::State& state)
{
    Pipeline p;
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.numPerRow = 256;
    h.dataHeight = 1000;
    h.maxDist = 50;
    h.distReso = 0.05f;
    h.horAngleReso = 120;
    // The length passed below is 256 × 1000 = 256000 bytes, matching numPerRow × dataHeight; the
    // buffer holds 16 bytes more.
    std::vector<uint8_t> frame(256 * 1000 + 16);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7);
    for (auto _ : state) {
        const double t0 = bench::threadCpuSeconds();
        benchmark::DoNotOptimize(p.proc.fProcessFrame(h, frame.data(), 256 * 1000));
        state.SetIterationTime(bench::threadCpuSeconds() - t0);
    }
}

// One PNG frame (800 x 500 grey) decoded, mixed, masked and scaled.
void BM_ProcessPngFrame(benchmark::State& state)
{
    Pipeline p;
    QImage img(800, 500, QImage::Format_Grayscale8);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.scanLine(y)[x] = uchar((x * y) >> 4);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::SectorPng;
    h.numPerRow = 5544;
    h.rowNumPerPack = 1;
    // Rounds the PNG up to whole 5544-byte packets, always adding one. A 12000-byte PNG gives 2 +
    // 1 = 3 packets and a 16632-byte zero-padded frame, while dataHeight keeps the PNG's exact
    // length.
    h.packNumPerFrame = uint16_t(png.size() / 5544 + 1);
    h.dataHeight = uint32_t(png.size());
    h.horAngleReso = 120;
    h.maxDist = 50;
    std::vector<uint8_t> frame(std::size_t(h.packNumPerFrame) * 5544, 0);
    std::memcpy(frame.data(), png.constData(), std::size_t(png.size()));
    for (auto _ : state) {
        const double t0 = bench::threadCpuSeconds();
        benchmark::DoNotOptimize(p.proc.fProcessFrame(h, frame.data(), frame.size()));
        state.SetIterationTime(bench::threadCpuSeconds() - t0);
    }
    state.counters["png_bytes"] = double(png.size());
}

} // namespace

// The largest argument, 12000, equals the packet count of the priming frames.
BENCHMARK(BM_AssembleFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(12000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessBeamFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessPngFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runWithApplication(argc, argv);
}
