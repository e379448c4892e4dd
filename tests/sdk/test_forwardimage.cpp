#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "MxForwardImage.h"

using VoDovuzidEVE::MxForwardImage;
using VoDovuzidEVE::packageInfo;
using VoDovuzidEVE::PacketType;

namespace {

const double kPi = 4.0 * std::atan(1.0);

packageInfo beamFrame(uint16_t beams, uint32_t rows, float range, float reso, float horAngleReso,
                      uint8_t dataWidth = 0)
{
    packageInfo h;
    h.packType = PacketType::BeamData;
    h.dataWidth = dataWidth;
    h.numPerRow = beams;
    h.dataHeight = rows;
    h.maxDist = range;
    h.distReso = reso;
    h.horAngleReso = horAngleReso;
    return h;
}

// Frame payload with one spare zero row: the image definition lets a pixel on
// the very last beam name (with weight 0) the sample after its row.
std::vector<uint8_t> randomFrame(const packageInfo& h, unsigned seed)
{
    const int bytes = h.dataWidth == 1 ? 2 : 1;
    std::vector<uint8_t> data(std::size_t(h.numPerRow) * (h.dataHeight + 1) * bytes, 0);
    std::mt19937 rng(seed);
    for (std::size_t n = 0; n < std::size_t(h.numPerRow) * h.dataHeight * bytes; ++n)
        data[n] = uint8_t(rng());
    return data;
}

template <typename F>
std::vector<uint8_t> frameOf(const packageInfo& h, F valueAt)
{
    const int bytes = h.dataWidth == 1 ? 2 : 1;
    std::vector<uint8_t> data(std::size_t(h.numPerRow) * (h.dataHeight + 1) * bytes, 0);
    for (uint32_t row = 0; row < h.dataHeight; ++row)
        for (uint32_t beam = 0; beam < h.numPerRow; ++beam) {
            const unsigned v = valueAt(row, beam);
            const std::size_t n = std::size_t(row) * h.numPerRow + beam;
            if (bytes == 1) {
                data[n] = uint8_t(v);
            } else {
                data[2 * n] = uint8_t(v);
                data[2 * n + 1] = uint8_t(v >> 8);
            }
        }
    return data;
}

// The image definition written out plainly: four full-size maps, the pixel
// loops in the order given, no shortcuts.
struct Reference {
    int W, H;

    double sample(const packageInfo& h, const std::vector<uint8_t>& data, long row, long beam) const
    {
        const std::size_t n = std::size_t(row) * h.numPerRow + std::size_t(beam);
        if (h.dataWidth == 0)
            return data[n];
        return data[2 * n] | data[2 * n + 1] << 8;
    }

    std::vector<uint8_t> image(const packageInfo& h, const std::vector<uint8_t>& data, double& scale) const
    {
        const double B = h.numPerRow;
        const double R = h.dataHeight;
        const double D = h.maxDist;
        const double d = h.distReso;
        double A = h.horAngleReso;
        if (A < 3)
            A = B * h.horAngleReso;
        const bool readable = h.dataWidth == 0 || h.dataWidth == 1;
        if (A == 360.0)
            return circle(h, data, B, R, D, readable, scale);

        const double s = D / (0.95 * H);
        const double t = (A / B) * kPi / 180;
        const double Arad = A * kPi / 180;
        const double c = W / 2 - 0.5;
        scale = s;
        std::vector<int> K(W * H, 0), G(W * H, 0);
        std::vector<double> FA(W * H, 0), FR(W * H, 0);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j) {
                const double x = i * s, y = (j - c) * s;
                const double r = std::sqrt(x * x + y * y);
                if (r > D)
                    continue;
                const double theta = std::atan2(y, x);
                const double p = (theta - (t / 2 - Arad / 2)) / t + 1;
                if (p < 1 || p > B)
                    continue;
                const double q = r / d + 1;
                if (q < 0 || q > R - 1)
                    continue;
                K[i * W + j] = int(std::floor(p));
                G[i * W + j] = int(std::floor(q));
                FA[i * W + j] = p - std::floor(p);
                FR[i * W + j] = q - std::floor(q);
            }
        std::vector<uint8_t> out(W * H, 0);
        if (!readable)
            return out;
        for (int n = 0; n < W * H; ++n) {
            const int g = G[n], k = K[n];
            if (g == 0)
                continue;
            const double a = sample(h, data, g - 1, k - 1), b = sample(h, data, g - 1, k);
            const double cc = sample(h, data, g, k - 1), e = sample(h, data, g, k);
            const double hh = (b - a) * FA[n] + a;
            const double v = ((e - cc) * FA[n] + cc - hh) * FR[n] + hh;
            out[n] = uint8_t(int(v) & 0xFF);
        }
        return out;
    }

    std::vector<uint8_t> circle(const packageInfo& h, const std::vector<uint8_t>& data, double B, double R,
                                double D, bool readable, double& scale) const
    {
        const int N = std::max(W, H);
        const double u = 2 * D / N;
        const double c = N / 2 - 0.5;
        scale = u;
        std::vector<int> K(N * N, -1), G(N * N, -1);
        std::vector<double> FA(N * N, 0), FR(N * N, 0);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                const double x = u * (i - c), y = u * (j - c);
                const double theta = std::atan2(y, x);
                const double v = std::sqrt(x * x + y * y);
                const double p = (kPi + theta) / (2 * kPi / B);
                const double q = v / (D / R);
                if (p < 0 || p >= B || q < 0 || q >= R - 1)
                    continue;
                const int n = i * N + j;
                K[n] = int(std::floor(p));
                G[n] = int(std::floor(q));
                FA[n] = p - K[n];
                FR[n] = q - G[n];
                if (std::fabs(FA[n] - 1) < 1e-7)
                    FA[n] = 0;
                if (std::fabs(FR[n] - 1) < 1e-7)
                    FR[n] = 0;
            }
        std::vector<uint8_t> out(N * N, 0);
        if (!readable)
            return out;
        for (int n = 0; n < N * N; ++n) {
            const int k = K[n], g = G[n];
            if (k < 0)
                continue;
            const int k2 = k + 1 > B - 1 ? 0 : k + 1;
            const double o = sample(h, data, g, k), r = sample(h, data, g + 1, k);
            const double t = sample(h, data, g, k2), w = sample(h, data, g + 1, k2);
            const double hh = (t - o) * FA[n] + o;
            const double v = ((w - r) * FA[n] + r - hh) * FR[n] + hh;
            out[n] = uint8_t(int(std::min(v, 255.0)));
        }
        return out;
    }
};

std::vector<uint8_t> generate(MxForwardImage& gen, const packageInfo& h, const std::vector<uint8_t>& data,
                              double& scale)
{
    const bool circle = VoDovuzidEVE::openingAngle(h) == 360.0;
    const std::size_t size = circle ? std::size_t(gen.side()) * gen.side() : std::size_t(gen.width()) * gen.height();
    // Guard bytes after the image catch writes past its end; 0xAB before the
    // call shows that every pixel is written.
    std::vector<uint8_t> out(size + 64, 0xAB);
    gen.generateForwardImage(h, data.data(), out.data(), scale);
    for (std::size_t n = size; n < out.size(); ++n)
        EXPECT_EQ(out[n], 0xAB) << "write past the image at " << n;
    out.resize(size);
    return out;
}

uint8_t at(const std::vector<uint8_t>& img, int width, int row, int col) { return img[std::size_t(row) * width + col]; }

} // namespace

static_assert(!std::is_copy_constructible_v<MxForwardImage> && !std::is_copy_assignable_v<MxForwardImage>,
              "generators own their maps and are never copied");

TEST(ForwardImage, DefaultSizeIs800By600)
{
    MxForwardImage gen;
    EXPECT_EQ(gen.width(), 800);
    EXPECT_EQ(gen.height(), 600);
    EXPECT_EQ(gen.side(), 800);
}

// Whole images against the plain reference: sector and circle, both sample
// widths, literal and per-beam opening angles, fans clipped by range or rows.
TEST(ForwardImage, WholeImagesMatchThePlainDefinition)
{
    struct Case {
        const char* name;
        int W, H;
        packageInfo h;
    };
    const std::vector<Case> cases = {
        {"8-bit 120 degrees", 96, 64, beamFrame(64, 90, 20.f, 0.25f, 120.f)},
        {"16-bit 120 degrees", 96, 64, beamFrame(64, 90, 20.f, 0.25f, 120.f, 1)},
        {"per-beam angle 0.5 x 256", 120, 80, beamFrame(256, 60, 30.f, 0.5f, 0.5f)},
        {"rows end before the range", 80, 80, beamFrame(32, 40, 25.f, 0.4f, 90.f)},
        {"odd width, wide fan", 101, 50, beamFrame(48, 120, 10.f, 0.1f, 200.f)},
        {"16-bit wide fan", 101, 50, beamFrame(48, 120, 10.f, 0.1f, 200.f, 1)},
        {"full circle 8-bit", 72, 64, beamFrame(64, 50, 15.f, 0.3f, 360.f)},
        {"full circle 16-bit clamps", 72, 64, beamFrame(64, 50, 15.f, 0.3f, 360.f, 1)},
        {"full circle from per-beam angle", 64, 48, beamFrame(128, 33, 8.f, 0.25f, 2.8125f)},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        MxForwardImage gen(tc.W, tc.H);
        const Reference ref{tc.W, tc.H};
        for (unsigned seed = 1; seed <= 2; ++seed) {
            const auto data = randomFrame(tc.h, seed);
            double scale = -1, refScale = -2;
            const auto img = generate(gen, tc.h, data, scale);
            const auto expected = ref.image(tc.h, data, refScale);
            EXPECT_EQ(scale, refScale);
            ASSERT_EQ(img.size(), expected.size());
            std::size_t differing = 0, lit = 0;
            for (std::size_t n = 0; n < img.size(); ++n) {
                differing += img[n] != expected[n];
                lit += img[n] != 0;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_GT(lit, img.size() / 8) << "the fan should cover a good part of the image";
        }
    }
}

// The station's image size, where the maps visit only a band of columns
// about the centre and take each mirrored column's radius and angle from its
// twin: narrow, wide and negative openings, fans cut by the range or by the
// rows, an odd width (a column without a twin), a zero range, and one
// generator carried through all of them.
TEST(ForwardImage, StationSizeFansMatchThePlainDefinition)
{
    struct Case {
        const char* name;
        int W, H;
        packageInfo h;
    };
    const std::vector<Case> cases = {
        {"load preset 512 x 2000, 16-bit", 968, 512, beamFrame(512, 2000, 15.f, 15.f / 2000.f, 120.f, 1)},
        {"narrow 20 degrees", 968, 512, beamFrame(128, 300, 40.f, 0.15f, 20.f)},
        {"rows end before the range", 968, 512, beamFrame(256, 20, 15.f, 0.75f, 120.f)},
        {"179 degrees", 968, 512, beamFrame(256, 400, 30.f, 0.1f, 179.f)},
        {"negative opening", 968, 512, beamFrame(256, 400, 30.f, 0.1f, -120.f)},
        {"odd width", 969, 300, beamFrame(96, 200, 12.f, 0.07f, 90.f)},
        {"zero range", 968, 512, beamFrame(64, 50, 0.f, 0.2f, 120.f)},
    };
    MxForwardImage carried(968, 512);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        MxForwardImage gen(tc.W, tc.H);
        const Reference ref{tc.W, tc.H};
        const auto data = randomFrame(tc.h, 5);
        double scale = -1, refScale = -2;
        const auto img = generate(gen, tc.h, data, scale);
        const auto expected = ref.image(tc.h, data, refScale);
        EXPECT_EQ(scale, refScale);
        EXPECT_EQ(img, expected);
        if (tc.W == 968 && tc.H == 512) {
            double carriedScale = 0;
            EXPECT_EQ(generate(carried, tc.h, data, carriedScale), expected);
        }
    }
}

// Maps made in shares by two threads at once (as the live worker makes them
// while a frame's packets arrive) give the images of maps made alone: sectors
// of every kind, a full circle (made at once, no shares), a single beam (no
// maps), the same geometry again (nothing to make), with one generator
// carried through all of them.
TEST(ForwardImage, MapsMadeInSharesByTwoThreadsMatchThePlainDefinition)
{
    const int W = 968, H = 512;
    const std::vector<std::pair<const char*, packageInfo>> cases = {
        {"load preset 512 x 2000, 16-bit", beamFrame(512, 2000, 15.f, 15.f / 2000.f, 120.f, 1)},
        {"narrow 20 degrees", beamFrame(128, 300, 40.f, 0.15f, 20.f)},
        {"179 degrees", beamFrame(256, 400, 30.f, 0.1f, 179.f)},
        {"179 degrees again", beamFrame(256, 400, 30.f, 0.1f, 179.f)},
        {"full circle", beamFrame(64, 50, 15.f, 0.3f, 360.f)},
        {"one beam", beamFrame(1, 100, 10.f, 0.1f, 90.f)},
        {"negative opening", beamFrame(256, 400, 30.f, 0.1f, -120.f)},
        {"rows end before the range", beamFrame(256, 20, 15.f, 0.75f, 120.f)},
    };
    MxForwardImage shared(W, H);
    for (const auto& [name, h] : cases) {
        SCOPED_TRACE(name);
        shared.beginPrepare(h);
        std::thread helper([&] {
            while (shared.prepareShare()) {
            }
        });
        while (shared.prepareShare()) {
        }
        helper.join();
        shared.endPrepare();
        const auto data = randomFrame(h, 7);
        double scale = -1, refScale = -2;
        const auto img = generate(shared, h, data, scale);
        const auto expected = Reference{W, H}.image(h, data, refScale);
        EXPECT_EQ(scale, refScale);
        EXPECT_EQ(img, expected);
    }
}

TEST(ForwardImage, StationGeometryScaleAxisAndRangeDirection)
{
    const int W = 968, H = 512;
    MxForwardImage gen(W, H);
    // Left half of the beams holds the row number, the right half 250 - row,
    // so a pixel tells both its range and its side of the axis.
    const packageInfo h = beamFrame(256, 200, 50.f, 0.25f, 120.f);
    const auto data = frameOf(h, [](uint32_t row, uint32_t beam) { return beam < 128 ? row : 250 - row; });
    double scale = 0;
    const auto img = generate(gen, h, data, scale);
    EXPECT_DOUBLE_EQ(scale, 50.0 / 486.4);

    for (int i = 150; i <= 240; i += 15) {
        SCOPED_TRACE(i);
        // Within 100 rows the two halves never meet at 125: column 483 leans
        // to the left beams, 484 to the right ones, so the axis runs between.
        EXPECT_LT(at(img, W, i, 483), 125);
        EXPECT_GE(at(img, W, i, 484), 125);
        // Interpolating a ramp gives the range in rows: apex at the top
        // edge, range growing downwards at `scale` metres per pixel.
        const double r = std::hypot(i * scale, (400 - 483.5) * scale);
        EXPECT_NEAR(at(img, W, i, 400), int(r / 0.25), 1);
    }
}

TEST(ForwardImage, PixelsOutsideTheFanStayZero)
{
    const int W = 968, H = 512;
    MxForwardImage gen(W, H);
    // Rows reach 51.8 m, beyond the 50 m range, so the range alone cuts the fan.
    const packageInfo h = beamFrame(256, 520, 50.f, 0.1f, 120.f);
    const auto data = frameOf(h, [](uint32_t, uint32_t) { return 200u; });
    double s = 0;
    const auto img = generate(gen, h, data, s);
    const double halfBeam = 120.0 / 256 / 2;
    std::size_t inside = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const double x = i * s, y = (j - 483.5) * s;
            const double r = std::hypot(x, y);
            const double deg = std::atan2(y, x) * 180 / kPi;
            const int v = at(img, W, i, j);
            if (r > 50 || std::fabs(deg) > 60) {
                ASSERT_EQ(v, 0) << "row " << i << " col " << j;
            } else if (r < 50 - 2 * s && std::fabs(deg) < 60 - halfBeam - 0.05) {
                ASSERT_EQ(v, 200) << "row " << i << " col " << j;
                ++inside;
            }
        }
    EXPECT_GT(inside, 200000u);
}

// An opening angle below 3 is degrees per beam; 3 and above is the whole fan.
TEST(ForwardImage, PerBeamOpeningAngles)
{
    struct Case {
        uint16_t beams;
        float perBeam;
        float whole;
    };
    for (const Case tc : {Case{256, 0.5f, 128.f}, Case{128, 1.5f, 192.f}, Case{64, 0.046875f, 3.f}}) {
        SCOPED_TRACE(tc.whole);
        const packageInfo perBeam = beamFrame(tc.beams, 100, 30.f, 0.3f, tc.perBeam);
        const packageInfo whole = beamFrame(tc.beams, 100, 30.f, 0.3f, tc.whole);
        const auto data = randomFrame(whole, 7);
        MxForwardImage a(160, 100), b(160, 100);
        double sa = 0, sb = 0;
        const auto imgA = generate(a, perBeam, data, sa);
        EXPECT_EQ(imgA, generate(b, whole, data, sb));
        EXPECT_GT(std::count_if(imgA.begin(), imgA.end(), [](uint8_t v) { return v != 0; }), 100);
    }
}

TEST(ForwardImage, UndecodedSampleWidthsGiveAllZeroImages)
{
    for (const float angle : {120.f, 360.f})
        for (const uint8_t width : {2, 3, 16, 17, 255}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " width " << int(width));
            MxForwardImage gen(64, 48);
            packageInfo h = beamFrame(32, 40, 10.f, 0.25f, angle);
            const auto data = frameOf(h, [](uint32_t, uint32_t) { return 200u; });
            h.dataWidth = width;
            double s = 0;
            const auto img = generate(gen, h, data, s);
            EXPECT_TRUE(std::all_of(img.begin(), img.end(), [](uint8_t v) { return v == 0; }));
            EXPECT_GT(s, 0);
        }
}

// Maps follow the geometry: after a frame of one geometry, a frame that
// differs in any of the five geometry values is formed as a fresh generator
// forms it, and so is the first geometry again after it; other header fields
// and new samples keep the maps. Also with the maps' room reserved first (as
// the station's worker does), which the maps of every sector then reuse.
TEST(ForwardImage, MapsFollowEveryGeometryChange)
{
    const packageInfo base = beamFrame(64, 90, 20.f, 0.25f, 120.f);
    struct Case {
        const char* name;
        void (*change)(packageInfo&);
    };
    const Case cases[] = {
        {"beams", [](packageInfo& h) { h.numPerRow = 60; }},
        {"rows", [](packageInfo& h) { h.dataHeight = 70; }},
        {"range", [](packageInfo& h) { h.maxDist = 18.f; }},
        {"resolution only", [](packageInfo& h) { h.distReso = 0.2f; }},
        {"opening angle", [](packageInfo& h) { h.horAngleReso = 100.f; }},
        {"full circle", [](packageInfo& h) { h.horAngleReso = 360.f; }},
        {"other fields only", [](packageInfo& h) { h.frameSerialNum = 9; h.gamma = 2.f; h.dataWidth = 1; }},
        {"rows from packets", [](packageInfo& h) { h.dataHeight = 0; h.packNumPerFrame = 9; h.rowNumPerPack = 10; }},
    };
    // The maps of the next geometry made on their own first (prepare, as the
    // station does on a frame's first packet) or by the frame itself.
    enum class Mode { ByTheFrame, PreparedAhead, Reserved };
    for (const Case& tc : cases) {
        for (const Mode mode : {Mode::ByTheFrame, Mode::PreparedAhead, Mode::Reserved}) {
            SCOPED_TRACE(std::string(tc.name) + (mode == Mode::PreparedAhead ? ", prepared ahead"
                                                 : mode == Mode::Reserved   ? ", room reserved"
                                                                            : ""));
            MxForwardImage reused(96, 64);
            if (mode == Mode::Reserved)
                reused.reserveSectorMaps();
            double s = 0;
            generate(reused, base, randomFrame(base, 1), s);
            packageInfo next = base;
            tc.change(next);
            for (const packageInfo& geometry : {next, base}) {
                if (mode == Mode::PreparedAhead)
                    reused.prepare(geometry);
                packageInfo sized = geometry;
                sized.dataHeight = frameRows(geometry);
                for (unsigned seed = 2; seed <= 3; ++seed) {
                    const auto data = randomFrame(sized, seed);
                    MxForwardImage fresh(96, 64);
                    double s1 = 0, s2 = 0;
                    EXPECT_EQ(generate(reused, geometry, data, s1), generate(fresh, geometry, data, s2));
                    EXPECT_EQ(s1, s2);
                }
            }
        }
    }
}

TEST(ForwardImage, FullCircleSizeScaleAndSeam)
{
    {
        MxForwardImage gen(968, 512);
        const packageInfo h = beamFrame(256, 400, 50.f, 0.125f, 360.f);
        double s = 0;
        const auto img = generate(gen, h, randomFrame(h, 3), s);
        EXPECT_EQ(img.size(), 968u * 968u);
        EXPECT_DOUBLE_EQ(s, 100.0 / 968);
    }
    // Beam 0 holds 100, the last beam 200, the rest 0. Straight up from the
    // centre lies the seam: left of it beam 0 fades into beam 1, right of it
    // the last beam fades into beam 0, so both sides stay close to 100.
    const int N = 64;
    MxForwardImage gen(N, 48);
    const packageInfo h = beamFrame(8, 34, 32.f, 1.f, 360.f);
    const auto data = frameOf(h, [](uint32_t, uint32_t beam) { return beam == 0 ? 100u : beam == 7 ? 200u : 0u; });
    double s = 0;
    const auto img = generate(gen, h, data, s);
    ASSERT_EQ(img.size(), std::size_t(N) * N);
    for (int i = 2; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(at(img, N, i, 31), 100);
        EXPECT_GE(at(img, N, i, 31), 90);
        EXPECT_GT(at(img, N, i, 32), 100);
        EXPECT_LE(at(img, N, i, 32), 110);
    }
}

TEST(ForwardImage, PreprocessDataByTypeAndWidth)
{
    struct Case {
        const char* name;
        uint8_t type, width;
        std::vector<uint8_t> payload;
        std::vector<double> expected; // empty: nothing written
    };
    // Two samples per frame: numPerRow 2, one row.
    const std::vector<Case> cases = {
        {"demodulation bytes", PacketType::Demodulation, 0, {7, 250}, {7, 250}},
        {"demodulation 16-bit keeps the high byte", PacketType::Demodulation, 1, {0xFF, 0x12, 0x01, 0xAB}, {0x12, 0xAB}},
        {"demodulation int16 pairs", PacketType::Demodulation, 17, {3, 0, 0xFC, 0xFF, 0xF4, 0xFF, 5, 0}, {5, 13}},
        {"demodulation int32 pairs", PacketType::Demodulation, 18,
         {0, 0, 1, 0, 0, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, {65536, 6}},
        {"demodulation other width", PacketType::Demodulation, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {"device image bytes", PacketType::SectorRaw, 0, {9, 8}, {9, 8}},
        {"device image 16-bit", PacketType::SectorRaw, 1, {0x34, 0x12, 0xFF, 0xFF}, {0x1234, 65535}},
        {"device image int16 pairs", PacketType::SectorRaw, 17, {0, 0x80, 0, 0, 6, 0, 8, 0}, {32768, 10}},
        {"device image int32 pairs", PacketType::SectorRaw, 18, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {}},
        {"beam data", PacketType::BeamData, 0, {1, 2}, {}},
    };
    MxForwardImage gen(8, 8);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        packageInfo h;
        h.packType = tc.type;
        h.dataWidth = tc.width;
        h.numPerRow = 2;
        h.packNumPerFrame = 1;
        h.rowNumPerPack = 1;
        h.dataHeight = 1;
        std::array<double, 3> out{-1, -1, -1};
        gen.preprocessData(h, tc.payload.data(), out.data());
        EXPECT_EQ(out[2], -1);
        if (tc.expected.empty()) {
            EXPECT_EQ(out[0], -1);
            EXPECT_EQ(out[1], -1);
        } else {
            EXPECT_DOUBLE_EQ(out[0], tc.expected[0]);
            EXPECT_DOUBLE_EQ(out[1], tc.expected[1]);
        }
    }
}

TEST(ForwardImage, ColourTableEntries)
{
    MxForwardImage gen;
    std::array<char, 768 + 1> table{};
    table[768] = 'x';
    gen.getColorTable(table.data());
    EXPECT_EQ(table[768], 'x');
    struct Entry {
        int index, r, g, b;
    };
    for (const Entry e : {Entry{0, 0, 16, 48}, Entry{32, 0, 32, 64}, Entry{33, 0, 33, 65}, Entry{48, 15, 48, 80},
                          Entry{208, 175, 208, 80}, Entry{209, 176, 209, 79}, Entry{240, 238, 240, 48},
                          Entry{241, 241, 241, 48}, Entry{254, 254, 254, 48}, Entry{255, 255, 0, 0}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(uint8_t(table[3 * e.index]), e.r);
        EXPECT_EQ(uint8_t(table[3 * e.index + 1]), e.g);
        EXPECT_EQ(uint8_t(table[3 * e.index + 2]), e.b);
    }
}
