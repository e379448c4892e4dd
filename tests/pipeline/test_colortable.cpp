/*
 * Checks the shared palettes that `ColorTable::instance()` hands out. Concurrent first calls must
 * get one object. Each of the eight enum values must give 256 opaque colours, and the enum must be
 * known to Qt's meta-object system. The palette values are checked against reference data: literal
 * palettes through anchor rows with near-linear runs between them, BlackRedGreen through spot
 * values and the sector generator's own table shifted by one entry, and OrangeRedTop against
 * Orange except for its last entry.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <QMetaEnum>

#include <gtest/gtest.h>

#include "ColorTable.h"
#include "MxForwardImage.h"

namespace {

// A palette entry given as index and expected red, green and blue; opacity is checked separately
// by `expectColour`.
struct Anchor {
    int index, r, g, b;
};

struct PaletteAnchors {
    ColorTable::colorName name;
    std::vector<Anchor> anchors;
};

// Built once on first call. Consecutive anchors bound a segment that the linear-run test
// interpolates over. Where a palette lists both 254 and 255, the last run ends at 254, because 255
// follows a separate rule (black in Red, Green, Blue and BlueYellow).
const std::vector<PaletteAnchors>& literalPalettes()
{
    static const std::vector<PaletteAnchors> all = {
        {ColorTable::Orange,
         {{0, 2, 1, 0}, {106, 205, 130, 0}, {126, 242, 154, 0}, {127, 242, 157, 6}, {128, 242, 157, 6},
          {160, 255, 243, 204}, {254, 255, 255, 255}, {255, 255, 255, 255}}},
        {ColorTable::Red,
         {{0, 20, 3, 1}, {121, 217, 31, 18}, {219, 206, 191, 27}, {235, 226, 210, 26}, {254, 249, 230, 25},
          {255, 0, 0, 0}}},
        {ColorTable::Green,
         {{0, 1, 9, 0}, {26, 9, 57, 3}, {78, 100, 136, 0}, {117, 169, 194, 1}, {168, 242, 250, 91},
          {254, 254, 255, 253}, {255, 0, 0, 0}}},
        {ColorTable::Blue,
         {{0, 0, 6, 26}, {35, 0, 25, 98}, {64, 0, 57, 145}, {89, 0, 107, 182}, {132, 1, 193, 230},
          {177, 91, 250, 255}, {254, 245, 255, 255}, {255, 0, 0, 0}}},
        {ColorTable::BlueYellow,
         {{0, 0, 0, 4}, {42, 0, 1, 141}, {55, 0, 24, 180}, {66, 0, 49, 209}, {81, 0, 89, 241},
          {91, 0, 122, 254}, {94, 1, 132, 253}, {100, 15, 149, 238}, {113, 52, 173, 201},
          {137, 127, 207, 126}, {138, 30, 208, 123}, {139, 134, 210, 119}, {162, 205, 236, 48},
          {177, 253, 254, 1}, {179, 255, 255, 4}, {254, 255, 255, 249}, {255, 0, 0, 0}}},
    };
    return all;
}

// Checks each channel separately, so a failure names the channel that is off rather than one
// packed number; alpha must be fully opaque.
void expectColour(QRgb c, int r, int g, int b)
{
    EXPECT_EQ(qAlpha(c), 255);
    EXPECT_EQ(qRed(c), r);
    EXPECT_EQ(qGreen(c), g);
    EXPECT_EQ(qBlue(c), b);
}

} // namespace

// Runs first in this executable, so it really is the first use.
TEST(ColorTable, FirstUseFromManyThreadsBuildsOneInstance)
{
    constexpr int kThreads = 8;
    // Every thread spins on this flag before calling `instance()`, so the first calls overlap as
    // closely as possible and a race in construction would have the best chance to show.
    std::atomic<bool> go{false};
    std::array<const ColorTable*, kThreads> seen{};
    std::array<QRgb, kThreads> entry{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            seen[t] = &ColorTable::instance();
            // Reading Orange entry 106, anchored at (205, 130, 0), also shows each thread saw a
            // fully built table, not just its address.
            entry[t] = seen[t]->palette(ColorTable::Orange).at(106);
        });
    go = true;
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], &ColorTable::instance());
        EXPECT_EQ(entry[t], qRgb(205, 130, 0));
    }
}

TEST(ColorTable, EveryPaletteHas256OpaqueEntries)
{
    const auto& ct = ColorTable::instance();
    // The enum values 0 to kCount-1 must each give 256 entries; 8 and -1 lie outside the eight
    // declared keys and must yield an empty list rather than fail.
    for (int i = 0; i < ColorTable::kCount; ++i) {
        SCOPED_TRACE(i);
        const auto p = ct.palette(ColorTable::colorName(i));
        ASSERT_EQ(p.size(), 256);
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](QRgb c) { return qAlpha(c) == 255; }));
    }
    EXPECT_TRUE(ct.palette(ColorTable::colorName(8)).isEmpty());
    EXPECT_TRUE(ct.palette(ColorTable::colorName(-1)).isEmpty());
}

TEST(ColorTable, EnumerationIsVisibleToTheMetaObjectSystem)
{
    const QMetaEnum e = QMetaEnum::fromType<ColorTable::colorName>();
    // Each key must map to its position in declaration order, so the value an enum name resolves
    // to equals the palette index used above.
    ASSERT_EQ(e.keyCount(), 8);
    const char* names[] = {"Gray", "Orange", "Red", "Green", "Blue", "BlueYellow", "BlackRedGreen", "OrangeRedTop"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e.keyToValue(names[i]), i) << names[i];
}

TEST(ColorTable, GrayIsTheIdentity)
{
    const auto p = ColorTable::instance().palette(ColorTable::Gray);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(p.at(i), qRgb(i, i, i)) << i;
}

// Every anchor row exactly; between anchors each channel within two levels
// of the straight line (entry 255 is its own rule and is an anchor).
TEST(ColorTable, LiteralPalettesPassThroughTheirAnchorsAndRunLinearly)
{
    for (const auto& pal : literalPalettes()) {
        SCOPED_TRACE(int(pal.name));
        const auto p = ColorTable::instance().palette(pal.name);
        for (const Anchor& a : pal.anchors) {
            SCOPED_TRACE(a.index);
            expectColour(p.at(a.index), a.r, a.g, a.b);
        }
        // Worked example: on Orange's segment 0 to 106, at i = 53 the fraction is 0.5 and the
        // expected red is 2 + 0.5 × 203 = 103.5. With a tolerance of two levels, values 102 to 105
        // pass.
        for (std::size_t n = 0; n + 1 < pal.anchors.size(); ++n) {
            const Anchor lo = pal.anchors[n], hi = pal.anchors[n + 1];
            // Entry 255 does not lie on the line from the previous anchor, so no run is checked
            // into it.
            if (hi.index == 255)
                break;
            for (int i = lo.index; i <= hi.index; ++i) {
                const double f = double(i - lo.index) / (hi.index - lo.index);
                const QRgb c = p.at(i);
                EXPECT_LE(std::abs(qRed(c) - (lo.r + f * (hi.r - lo.r))), 2.0) << i;
                EXPECT_LE(std::abs(qGreen(c) - (lo.g + f * (hi.g - lo.g))), 2.0) << i;
                EXPECT_LE(std::abs(qBlue(c) - (lo.b + f * (hi.b - lo.b))), 2.0) << i;
            }
        }
    }
}

TEST(ColorTable, BlackRedGreenRule)
{
    const auto p = ColorTable::instance().palette(ColorTable::BlackRedGreen);
    for (const Anchor a : {Anchor{0, 0, 16, 48}, Anchor{1, 0, 16, 48}, Anchor{2, 0, 17, 49}, Anchor{33, 0, 32, 64},
                           Anchor{34, 0, 33, 65}, Anchor{40, 6, 39, 71}, Anchor{100, 66, 99, 80},
                           Anchor{209, 175, 208, 80}, Anchor{210, 176, 209, 79}, Anchor{241, 238, 240, 48},
                           Anchor{242, 241, 241, 48}, Anchor{254, 253, 253, 48}, Anchor{255, 255, 0, 0}}) {
        SCOPED_TRACE(a.index);
        expectColour(p.at(a.index), a.r, a.g, a.b);
    }
    // From 34 on it is the sector generator's own table one entry later.
    VoDovuzidEVE::MxForwardImage gen(8, 8);
    char table[768];
    gen.getColorTable(table);
    // Table entry i must equal palette entry i + 1 for i from 33 to 253, covering palette 34 to
    // 254. Palette entries 0 to 33 follow the spot values above instead.
    for (int i = 33; i <= 253; ++i) {
        SCOPED_TRACE(i);
        expectColour(p.at(i + 1), uint8_t(table[3 * i]), uint8_t(table[3 * i + 1]), uint8_t(table[3 * i + 2]));
    }
}

TEST(ColorTable, OrangeRedTopIsOrangeWithARedTop)
{
    const auto orange = ColorTable::instance().palette(ColorTable::Orange);
    const auto top = ColorTable::instance().palette(ColorTable::OrangeRedTop);
    // Stops before 255, the only entry where the two palettes differ.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(top.at(i), orange.at(i)) << i;
    EXPECT_EQ(top.at(255), qRgb(255, 0, 0));
    EXPECT_EQ(orange.at(255), qRgb(255, 255, 255));
}
