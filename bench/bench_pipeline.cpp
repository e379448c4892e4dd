// Per-frame pipeline cost: ring take, frame assembly, image formation and the
// display copy (fProcessFrame with fUpdate) for a one-packet frame and for a
// full 512 x 2000 x 16-bit frame, as the processing loop runs them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "BenchHost.h"
#include "AllocatorTuning.h"
#include "FrameAssembler.h"
#include "FrameWorkerLink.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "Processing.h"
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

const Case kCases[] = {
    {"1_packet_256x20x8bit", 256, 20, 0, 20},
    {"400_packets_512x2000x16bit", 512, 2000, 1, 5},
};

using Packets = std::vector<std::vector<uint8_t>>;

// The packets of one frame (type 0 beam data), cut as a head cuts them.
Packets makePackets(const Case& c)
{
    const int b = c.dataWidth == 1 ? 2 : 1;
    const int packets = (c.rows + c.rowsPerPacket - 1) / c.rowsPerPacket;
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.dataWidth = c.dataWidth;
    h.numPerRow = c.beams;
    h.rowNumPerPack = c.rowsPerPacket;
    h.packNumPerFrame = uint16_t(packets);
    h.dataHeight = c.rows;
    h.maxDist = 15.f;
    h.distReso = 15.f / float(c.rows);
    h.horAngleReso = 120.f;
    const std::size_t rowBytes = std::size_t(c.beams) * b;
    Packets out;
    for (int p = 0; p < packets; ++p) {
        std::vector<uint8_t> slot(kPacketSize, 0);
        h.packSerialNum = uint16_t(p);
        h.rowSerialNum = uint16_t(p * c.rowsPerPacket);
        h.encode(slot.data());
        for (std::size_t i = 0; i < rowBytes * c.rowsPerPacket; ++i)
            slot[packageInfo::kSize + i] = uint8_t(40 + 30 * std::sin(double(p * c.rowsPerPacket + i / rowBytes) / 9.0) +
                                                   20 * std::cos(double(i % rowBytes) / 13.0));
        out.push_back(std::move(slot));
    }
    return out;
}

void renumber(Packets& packets, uint32_t frameNumber)
{
    for (auto& p : packets) {
        packageInfo h = packageInfo::decode(p.data());
        h.frameSerialNum = frameNumber;
        h.encode(p.data());
    }
}

// The case's packets, built once, renumbered as frame frameNumber.
const Packets& framePackets(int index, uint32_t frameNumber)
{
    static Packets cache[std::size(kCases)];
    Packets& packets = cache[index];
    if (packets.empty())
        packets = makePackets(kCases[index]);
    renumber(packets, frameNumber);
    return packets;
}

// A frame worker wired to a state model as the application wires it, not
// started: the benchmark drives its loop step itself.
struct Station {
    Station()
    {
        info.setShowImageWidth(1024);
        info.setShowImageHeight(768);
        processing = std::make_unique<Processing>(&ring);
        link = std::make_unique<FrameWorkerLink>(&info, processing.get(), nullptr);
        QObject::connect(processing.get(), &Processing::sig_packageInfo, processing.get(),
                         [this](const packageInfo&) { ++shown; }, Qt::DirectConnection);
        // The queued start-up redraw, so that it does not land in a measurement.
        QCoreApplication::processEvents();
    }
    InformationCenter info;
    PacketRing ring;
    std::unique_ptr<Processing> processing;
    std::unique_ptr<FrameWorkerLink> link;
    long shown = 0;
};

Station& station()
{
    static Station s;
    return s;
}

// The loop's own path for one frame: the packets pushed by the receiver (not
// timed), then one fTakePacket per packet, the last of which forms and emits
// the image. Returns the time of the takes.
double takeFrame(Station& s, const Packets& packets)
{
    for (const auto& p : packets)
        s.ring.push(p.data(), p.size());
    const double t0 = bench::threadCpuSeconds();
    for (std::size_t i = 0; i < packets.size(); ++i)
        s.processing->fTakePacket();
    return bench::threadCpuSeconds() - t0;
}

// The first frame of a new worker, the 400-packet load preset's geometry: its
// sector maps, display canvas and first-use buffers. Range 1 as the worker
// runs it (prepared when its thread starts, untimed), range 0 unprepared (the
// tables and buffers made by the frame itself). A fresh worker each time, with
// the heaps' free pages given back first, as the station gives them back after
// the start-up placeholder: each first frame touches fresh pages, as the
// station's first frame does. Timed per packet: the first packet (on which the
// worker may prepare the new geometry while the rest of the frame arrives,
// 22 ms at the load preset's 40 frames a second), the packets between, and the
// last one (which completes the frame: what the picture waits for once the
// frame has arrived).
void BM_FirstFrame(benchmark::State& state)
{
    const bool prepared = state.range(0) == 1;
    double total = 0, first = 0, last = 0, firstWall = 0, firstProcess = 0, wall = 0;
    long faults = 0;
    for (auto _ : state) {
        Station s;
        if (prepared)
            s.processing->prepare();
        const Packets& packets = framePackets(1, 1);
        for (const auto& p : packets)
            s.ring.push(p.data(), p.size());
        releaseFreedMemory();
        const long f0 = bench::threadFaults();
        const double w0 = bench::wallSeconds();
        const double p0 = bench::processCpuSeconds();
        const double t0 = bench::threadCpuSeconds();
        s.processing->fTakePacket();
        const double t1 = bench::threadCpuSeconds();
        firstProcess += bench::processCpuSeconds() - p0;
        firstWall += bench::wallSeconds() - w0;
        for (std::size_t i = 2; i < packets.size(); ++i)
            s.processing->fTakePacket();
        const double t2 = bench::threadCpuSeconds();
        s.processing->fTakePacket();
        const double t3 = bench::threadCpuSeconds();
        wall += bench::wallSeconds() - w0;
        faults += bench::threadFaults() - f0;
        state.SetIterationTime(t3 - t0);
        total += t3 - t0;
        first += t1 - t0;
        last += t3 - t2;
        if (s.shown != 1)
            state.SkipWithError("the first frame was not shown");
    }
    const double n = double(state.iterations());
    state.SetLabel(prepared ? "prepared at thread start" : "unprepared");
    state.counters["ms_first_frame"] = total * 1e3 / n;
    // From the first packet taken to the picture handed over, in wall time:
    // the frame's packets all waiting, as when a head sends a frame in one
    // burst, and the preparation's helper thread included.
    state.counters["ms_first_frame_wall"] = wall * 1e3 / n;
    state.counters["ms_first_packet"] = first * 1e3 / n;
    // The first packet in wall time and in the CPU of every thread (the
    // preparation's helper included).
    state.counters["ms_first_packet_wall"] = firstWall * 1e3 / n;
    state.counters["ms_first_packet_process"] = firstProcess * 1e3 / n;
    state.counters["ms_last_packet"] = last * 1e3 / n;
    state.counters["page_faults"] = double(faults) / n;
}

// Beam frames through the loop's own path.
void BM_FramePipeline(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    Station& s = station();
    uint32_t frame = 1;
    const long shownBefore = s.shown;
    double total = 0;
    for (auto _ : state) {
        const double t = takeFrame(s, framePackets(int(state.range(0)), frame++));
        state.SetIterationTime(t);
        total += t;
    }
    state.SetLabel(c.name);
    state.counters["ms_per_frame"] = total * 1e3 / double(state.iterations());
    state.counters["frames_shown_pct"] = 100.0 * double(s.shown - shownBefore) / double(state.iterations());
}

// The same frame split into its stages: assembly (addPacket for every packet
// and takeFrame), fProcessFrame (formation, mixing, palette and fUpdate),
// and fUpdate alone on the resulting image (mirror, fan mask, scales).
void BM_FramePipelineStages(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    Station& s = station();
    auto assembler = std::make_unique<FrameAssembler>();
    std::vector<uint8_t> frameBuffer(VoDovuzidEVE::kFrameBufferSize + 16);
    double assemble = 0, process = 0, update = 0;
    uint32_t frame = 1;
    for (auto _ : state) {
        const Packets& packets = framePackets(int(state.range(0)), frame++);
        const double t0 = bench::threadCpuSeconds();
        for (const auto& p : packets)
            assembler->addPacket(p.data());
        packageInfo header;
        const std::size_t length = assembler->takeFrame(header, frameBuffer.data());
        const double t1 = bench::threadCpuSeconds();
        s.processing->fProcessFrame(header, frameBuffer.data(), length);
        const double t2 = bench::threadCpuSeconds();
        s.processing->fUpdate(s.processing->currentImage(), s.processing->currentFrameInfo());
        const double t3 = bench::threadCpuSeconds();
        state.SetIterationTime(t2 - t0);
        assemble += t1 - t0;
        process += t2 - t1;
        update += t3 - t2;
    }
    const double n = double(state.iterations());
    state.SetLabel(c.name);
    state.counters["assemble_ms"] = assemble * 1e3 / n;
    state.counters["process_ms"] = process * 1e3 / n;
    state.counters["update_ms"] = update * 1e3 / n;
}

// fUpdate when every frame changes the geometry (the range alternates), so
// that the cached display canvas is rebuilt each time: the cost of one
// display-setting or range change.
void BM_UpdateGeometryChange(benchmark::State& state)
{
    Station& s = station();
    const Packets& packets = framePackets(0, 1);
    for (const auto& p : packets)
        s.ring.push(p.data(), p.size());
    for (std::size_t i = 0; i < packets.size(); ++i)
        s.processing->fTakePacket();
    const QImage image = s.processing->currentImage();
    packageInfo header = s.processing->currentFrameInfo();
    double total = 0;
    for (auto _ : state) {
        header.maxDist = header.maxDist == 15.f ? 20.f : 15.f;
        const double t0 = bench::threadCpuSeconds();
        s.processing->fUpdate(image, header);
        const double t = bench::threadCpuSeconds() - t0;
        state.SetIterationTime(t);
        total += t;
    }
    state.counters["ms_per_update"] = total * 1e3 / double(state.iterations());
}

// Frames of the other packet types against beam frames of the same byte
// size, through the loop's own path as above.
struct TypedCase {
    const char* name;
    uint8_t packType;
    uint8_t dataWidth;
    uint16_t numPerRow; // beams, channels or spectrum bins
    uint16_t rowsPerPacket;
    uint16_t packets;
    bool fanView; // demodulation: the fan view instead of the channel image
};

const TypedCase kTypedCases[] = {
    {"beams_128x516x8bit_66KB", 0, 0, 128, 43, 12, false},
    {"demod_fan_32chx516_IQ_66KB", 1, 17, 32, 43, 12, true},
    {"demod_strip_32chx516_IQ_66KB", 1, 17, 32, 43, 12, false},
    {"beams_256x16x8bit_4KB", 0, 0, 256, 16, 1, false},
    {"doa_256bins_4KB", 5, 2, 256, 4, 1, false},
};

Packets makeTypedPackets(const TypedCase& c)
{
    const int b = VoDovuzidEVE::bytesPerSample(c.dataWidth);
    const std::size_t rowBytes = std::size_t(c.numPerRow) * std::size_t(b);
    const std::size_t packetBytes = rowBytes * c.rowsPerPacket;
    const int rows = c.rowsPerPacket * c.packets;
    std::vector<uint8_t> payload(packetBytes * c.packets, 0);
    if (c.packType == VoDovuzidEVE::PacketType::Doa) {
        // Frequency bins, their strengths, bearing bins, their strengths.
        const int n = c.numPerRow;
        std::vector<float> values(std::size_t(4 * n));
        for (int i = 0; i < n; ++i) {
            values[std::size_t(i)] = 20000.f + 100.f * float(i);
            values[std::size_t(n + i)] = 50000.f + 40000.f * float(std::sin(i / 7.0));
            values[std::size_t(2 * n + i)] = -90.f + 180.f * float(i) / float(n - 1);
            values[std::size_t(3 * n + i)] = 60000.f + 50000.f * float(std::cos(i / 11.0));
        }
        std::memcpy(payload.data(), values.data(), values.size() * sizeof(float));
    } else if (c.packType == VoDovuzidEVE::PacketType::Demodulation) {
        for (std::size_t k = 0; k < payload.size() / 2; ++k) {
            const auto v = int16_t(60 * std::sin(double(k) / 17.0) + 30 * std::cos(double(k / c.numPerRow) / 9.0));
            std::memcpy(payload.data() + 2 * k, &v, 2);
        }
    } else {
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(40 + 30 * std::sin(double(i / rowBytes) / 9.0) + 20 * std::cos(double(i % rowBytes) / 13.0));
    }

    packageInfo h;
    h.packType = c.packType;
    h.dataWidth = c.dataWidth;
    h.numPerRow = c.numPerRow;
    h.rowNumPerPack = c.rowsPerPacket;
    h.packNumPerFrame = c.packets;
    h.dataHeight = c.packType == VoDovuzidEVE::PacketType::Doa ? 4 : uint32_t(rows);
    h.brightness = 17;
    h.maxDist = 15.f;
    h.distReso = 15.f / float(rows);
    h.horAngleReso = 120.f;
    Packets out;
    for (int p = 0; p < c.packets; ++p) {
        std::vector<uint8_t> slot(kPacketSize, 0);
        h.packSerialNum = uint16_t(p);
        h.rowSerialNum = uint16_t(p * c.rowsPerPacket);
        h.encode(slot.data());
        std::memcpy(slot.data() + packageInfo::kSize, payload.data() + std::size_t(p) * packetBytes, packetBytes);
        out.push_back(std::move(slot));
    }
    return out;
}

void BM_FrameByType(benchmark::State& state)
{
    const TypedCase& c = kTypedCases[state.range(0)];
    Station& s = station();
    s.info.setDemodulation(c.fanView);
    QCoreApplication::processEvents();
    Packets packets = makeTypedPackets(c);
    uint32_t frame = 1;
    const long shownBefore = s.shown;
    double total = 0;
    for (auto _ : state) {
        renumber(packets, frame++);
        const double t = takeFrame(s, packets);
        state.SetIterationTime(t);
        total += t;
    }
    s.info.setDemodulation(false);
    state.SetLabel(c.name);
    state.counters["ms_per_frame"] = total * 1e3 / double(state.iterations());
    state.counters["frames_shown_pct"] = 100.0 * double(s.shown - shownBefore) / double(state.iterations());
}

BENCHMARK(BM_FirstFrame)->DenseRange(0, 1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePipeline)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameByType)->DenseRange(0, int(std::size(kTypedCases)) - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateGeometryChange)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePipelineStages)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithApplication(argc, argv);
}
