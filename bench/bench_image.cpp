// Sector image formation: MxForwardImage against cv::remap forming the same
// fan from the same frame (bilinear, maps from the same geometry, one thread).
#include <cmath>
#include <ctime>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchHost.h"
#include "MxForwardImage.h"

using VoDovuzidEVE::MxForwardImage;
using VoDovuzidEVE::packageInfo;

namespace {

// Output picture size in pixels; ours holds one byte per pixel, and the map and comparison loops
// cover every pixel.
constexpr int kWidth = 968;
constexpr int kHeight = 512;

// A dataWidth of 0 gives one byte per sample and 1 gives two. The range becomes maxDist, and the
// angle is used as the fan's whole width in degrees.
struct Case {
    const char* name;
    uint16_t beams;
    uint32_t rows;
    uint8_t dataWidth;
    float range;
    float angle;
};

const Case kCases[] = {
    {"8bit_256x1000", 256, 1000, 0, 50.f, 120.f},
    {"16bit_512x2000", 512, 2000, 1, 50.f, 120.f},
};

// Built once per case and kept. source wraps the bytes of frame, so frame must live as long as
// source does.
struct Setup {
    packageInfo header;
    std::vector<uint8_t> frame;
    cv::Mat source;
    cv::Mat map1, map2;
    MxForwardImage generator{kWidth, kHeight};
    std::vector<uint8_t> ours = std::vector<uint8_t>(std::size_t(kWidth) * kHeight);
    cv::Mat theirs;
    double maxDiff = 0;
};

// Source coordinates of every pixel as the sector geometry defines them:
// column p - 1 (beam), row q - 1 (range row); far outside for pixels off the fan.
void remapMaps(const packageInfo& h, cv::Mat& map1, cv::Mat& map2)
{
    const double pi = 4.0 * std::atan(1.0);
    const double B = h.numPerRow, R = h.dataHeight, D = h.maxDist, d = h.distReso, A = h.horAngleReso;
    // Metres per pixel, chosen so the full range spans 95% of the height: 50 / (0.95 * 512) ≈
    // 0.103 m.
    const double s = D / (0.95 * kHeight);
    // t is one beam's angular step: 120° / 256 beams = 0.469°, about 0.00818 rad.
    const double t = (A / B) * pi / 180, arad = A * pi / 180;
    const double c = kWidth / 2 - 0.5;
    cv::Mat mx(kHeight, kWidth, CV_32FC1, cv::Scalar(-100)), my(kHeight, kWidth, CV_32FC1, cv::Scalar(-100));
    for (int i = 0; i < kHeight; ++i)
        for (int j = 0; j < kWidth; ++j) {
            const double x = i * s, y = (j - c) * s, r = std::sqrt(x * x + y * y);
            // p is the 1-based beam: the first beam's centre, at -arad/2 + t/2, gives p = 1, and
            // the last one's gives p = B. q is the 1-based range row: r = d gives q = 2, which is
            // row 1.
            const double p = (std::atan2(y, x) - (t / 2 - arad / 2)) / t + 1, q = r / d + 1;
            // Skipped pixels keep -100, which lies outside the source, so remap's BORDER_CONSTANT
            // writes 0 there.
            if (r > D || p < 1 || p > B || q < 0 || q > R - 1)
                continue;
            mx.at<float>(i, j) = float(p - 1);
            my.at<float>(i, j) = float(q - 1);
        }
    // Packs the float maps into OpenCV's fixed-point form with a fraction table, which remap still
    // interpolates bilinearly.
    cv::convertMaps(mx, my, map1, map2, CV_16SC2);
}

Setup& setupFor(int index)
{
    // One slot per case, filled on first use so that building the maps and the check stays out of
    // every timed loop.
    static std::unique_ptr<Setup> cache[std::size(kCases)];
    if (cache[index])
        return *cache[index];
    const Case& c = kCases[index];
    auto su = std::make_unique<Setup>();
    packageInfo& h = su->header;
    h.dataWidth = c.dataWidth;
    h.numPerRow = c.beams;
    h.dataHeight = c.rows;
    h.maxDist = c.range;
    h.distReso = c.range / float(c.rows);
    h.horAngleReso = c.angle;
    // The bytes per sample also set the frame's size, its stride and the Mat type below.
    const int bytes = c.dataWidth == 1 ? 2 : 1;
    // Samples run from 0 to 2 * top: at most 240 fits a byte, and at most 60000 fits 16 bits.
    const double top = bytes == 1 ? 120 : 30000;
    // Smooth echoes, so that both methods must agree to about one level.
    su->frame.resize(std::size_t(c.rows) * c.beams * bytes);
    for (uint32_t row = 0; row < c.rows; ++row)
        for (uint32_t beam = 0; beam < c.beams; ++beam) {
            const auto v = unsigned(top + top * std::sin(row / 37.0) * std::cos(beam / 11.0));
            const std::size_t n = std::size_t(row) * c.beams + beam;
            if (bytes == 1) {
                su->frame[n] = uint8_t(v);
            } else {
                // Stored low byte first.
                su->frame[2 * n] = uint8_t(v);
                su->frame[2 * n + 1] = uint8_t(v >> 8);
            }
        }
    // A Mat built on external data shares those bytes without copying them.
    su->source = cv::Mat(int(c.rows), c.beams, bytes == 1 ? CV_8UC1 : CV_16UC1, su->frame.data());
    remapMaps(h, su->map1, su->map2);

    double scale = 0;
    // One untimed run to fill ours for the agreement check; scale is not used.
    su->generator.generateForwardImage(h, su->frame.data(), su->ours.data(), scale);
    cv::remap(su->source, su->theirs, su->map1, su->map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Ours keeps the low byte of 16-bit values: compare modulo 256.
    for (int i = 0; i < kHeight; ++i)
        for (int j = 0; j < kWidth; ++j) {
            const int theirs = bytes == 1 ? su->theirs.at<uint8_t>(i, j) : su->theirs.at<uint16_t>(i, j) & 0xFF;
            const int diff = std::abs(theirs - su->ours[std::size_t(i) * kWidth + j]);
            // The distance is measured around 256, so 255 against 1 counts as 2, not 254.
            su->maxDiff = std::max(su->maxDiff, double(std::min(diff, 256 - diff)));
        }
    cache[index] = std::move(su);
    return *cache[index];
}

void oursOnce(Setup& su)
{
    double scale = 0;
    su.generator.generateForwardImage(su.header, su.frame.data(), su.ours.data(), scale);
    benchmark::DoNotOptimize(su.ours.data());
    benchmark::ClobberMemory();
}

void opencvOnce(Setup& su)
{
    cv::remap(su.source, su.theirs, su.map1, su.map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    benchmark::DoNotOptimize(su.theirs.data);
    benchmark::ClobberMemory();
}

template <typename F>
double timedLoop(benchmark::State& state, F once)
{
    double total = 0;
    for (auto _ : state) {
        // Thread CPU time is used, not wall time, so time spent descheduled does not count.
        const double t0 = bench::threadCpuSeconds();
        once();
        const double t = bench::threadCpuSeconds() - t0;
        state.SetIterationTime(t);
        total += t;
    }
    // The mean in milliseconds per call, for example 0.5 s over 100 iterations gives 5 ms.
    return total * 1e3 / double(state.iterations());
}

void BM_SectorImage(benchmark::State& state)
{
    Setup& su = setupFor(int(state.range(0)));
    state.counters["ms_per_frame"] = timedLoop(state, [&] { oursOnce(su); });
    state.SetLabel(kCases[state.range(0)].name);
}

void BM_OpenCvRemap(benchmark::State& state)
{
    // One OpenCV thread, so that remap competes single-threaded with the generator.
    cv::setNumThreads(1);
    Setup& su = setupFor(int(state.range(0)));
    state.counters["ms_per_frame"] = timedLoop(state, [&] { opencvOnce(su); });
    state.SetLabel(kCases[state.range(0)].name);
}

// Both methods in alternation, so that the ratio sees the same machine state.
void BM_SectorVsRemap(benchmark::State& state)
{
    cv::setNumThreads(1);
    Setup& su = setupFor(int(state.range(0)));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double t0 = bench::threadCpuSeconds();
        oursOnce(su);
        const double t1 = bench::threadCpuSeconds();
        opencvOnce(su);
        const double t2 = bench::threadCpuSeconds();
        // The iteration time spans both calls; a ratio above 1 means ours took longer.
        state.SetIterationTime(t2 - t0);
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double n = double(state.iterations());
    state.SetLabel(kCases[state.range(0)].name);
    state.counters["ours_ms"] = ours * 1e3 / n;
    state.counters["opencv_ms"] = theirs * 1e3 / n;
    state.counters["ratio"] = ours / theirs;
    state.counters["max_level_diff"] = su.maxDiff;
}

// A geometry change (here the range resolution, as when the operator changes
// the range) rebuilds the maps before forming the frame.
void BM_SectorMapsRebuild(benchmark::State& state)
{
    Setup& su = setupFor(int(state.range(0)));
    const float reso = su.header.distReso;
    bool flip = false;
    state.counters["ms_per_frame"] = timedLoop(state, [&] {
        flip = !flip;
        // The resolution alternates on every call, so each generateForwardImage sees a geometry
        // that differs from the one before.
        su.header.distReso = flip ? reso * 1.01f : reso;
        oursOnce(su);
    });
    // Setup is shared through the cache with the other benchmarks, so the header must get its
    // first resolution back.
    su.header.distReso = reso;
    state.SetLabel(kCases[state.range(0)].name);
}

// DenseRange(0, 1) runs each benchmark with kCases index 0 and 1. UseManualTime makes the
// SetIterationTime values the reported time.
BENCHMARK(BM_SectorImage)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvRemap)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectorVsRemap)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectorMapsRebuild)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
