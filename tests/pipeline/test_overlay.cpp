/*
 * Draws the worker's display overlays and checks them pixel by pixel: fan range arcs, bearing
 * lines and labels, the horizontal column scale, the DOA panels, frame text, the fan mask, and the
 * sonar origin written back to the state model. Most tests build a `PipelineFixture` and call the
 * display composer's overlays directly on a plain fan-coloured picture. Others compare what
 * `fUpdate` emits from its cached canvas with a copy drawn step by step through the same overlay
 * calls. They also check that pictures written into reused memory never alter pictures still held.
 * Two results are saved under `ORV_TEST_ARTIFACTS` for inspection.
 */
#include <QDir>
#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "ColorTable.h"
#include "LargePages.h"
#include "PipelineSupport.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Margins and masked areas must match this colour exactly, so it is built from the same constant
// the overlays use.
const QColor kBackground = QColor::fromRgba(StationConstants::kBackground);
const QColor kFan(40, 40, 40);

QImage plain(int w, int h, const QColor& c = kFan)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// 64 beams per row, with the opening angle and range under test.
packageInfo fanHeader(float angle, float range)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.horAngleReso = angle;
    h.maxDist = range;
    h.numPerRow = 64;
    return h;
}

// True when some pixel in the square of half-size r around (x, y) passes.
bool anyNear(const QImage& img, int x, int y, int r, const std::function<bool(QColor)>& test)
{
    // Pixels outside the image are skipped through `valid()`, so probes near an edge only look at
    // the part that exists.
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
            if (img.valid(i, j) && test(img.pixelColor(i, j)))
                return true;
    return false;
}

bool isWhite(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }
// Scale lines are grey 127; antialiased over a dark fan they are at least
// half that bright.
bool isGrey(QColor c)
{
    // Grey 127 half-covering the fan's 40 gives about 84, hence the lower bound of 70; equal
    // channels within 8 separate it from coloured pixels.
    return c.red() > 70 && c.red() < 140 && std::abs(c.red() - c.green()) < 8 && std::abs(c.red() - c.blue()) < 8;
}

QString artifactPath(const QString& name)
{
    // Creates the output directory first, so `save()` does not fail on a fresh build tree.
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return QStringLiteral(ORV_TEST_ARTIFACTS "/") + name;
}

TEST(SectorScale, FanWithRangeArcsAndLabels)
{
    PipelineFixture f;
    // The 120-degree strip the beam path cuts: chord of 486.4 pixels.
    QImage img = plain(842, 486);
    const packageInfo h = fanHeader(120, 40);
    ASSERT_TRUE(f.proc.displayComposer().overlays().fCutSectorFromMask(img, 120, kBackground));
    ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawSectorScale(img, h, 800, 600, 1.0, kBackground));
    ASSERT_TRUE(img.save(artifactPath(QStringLiteral("sector_scale_120_40m.png"))));

    // Fitted by width: 672 x 388 at (64, 106), apex at (400, 494).
    ASSERT_EQ(img.size(), QSize(800, 600));
    EXPECT_EQ(img.pixelColor(2, 2), kBackground);
    EXPECT_EQ(img.pixelColor(790, 200), kBackground) << "outside the fan";
    EXPECT_EQ(img.pixelColor(420, 350), kFan) << "inside the fan, off the lines";
    // The apex sits at y = 494, so the "0.0m" label is expected about 14 pixels below it.
    EXPECT_TRUE(anyNear(img, 400, 508, 12, isWhite)) << "0.0m below the apex";
    EXPECT_TRUE(anyNear(img, 60, 300, 30, isWhite)) << "40m and 120 at the left end";
    EXPECT_TRUE(anyNear(img, 740, 300, 30, isWhite)) << "40m and 120 at the right end";
    EXPECT_TRUE(anyNear(img, 300, 460, 25, isWhite)) << "10m on the left edge";
    EXPECT_TRUE(anyNear(img, 450, 307, 2, isGrey)) << "20m arc between the bearing lines";
    EXPECT_TRUE(anyNear(img, 400, 400, 1, isGrey)) << "bearing line straight ahead";
}

// Above 180 degrees (other than 360), and for angles that are not above 0
// (a head's nonsense), no marks are drawn.
TEST(SectorScale, UnhandledAngleGivesOnlyTheMarginCanvas)
{
    // 200 is above 180 and not 360; -1e30 and 0 are not above 0. Each case expects its own log
    // line.
    const struct {
        float angle;
        const char* log;
    } cases[] = {{200, "未处理大于180 度且不等于360 度的情况 Processing::fDrawSectorScale"},
                 {-1e30f, "开角无效，不绘制刻度"},
                 {0, "开角无效，不绘制刻度"}};
    for (const auto& c : cases) {
        PipelineFixture f;
        LogCapture log;
        QImage img = plain(400, 300);
        // The call still reports success: the picture is only placed on the margin canvas, without
        // marks.
        ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawSectorScale(img, fanHeader(c.angle, 40), 800, 600, 1.0, kBackground)) << c.angle;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << c.angle;
        ASSERT_EQ(img.size(), QSize(800, 600));
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                ASSERT_TRUE(img.pixelColor(x, y) == kBackground || img.pixelColor(x, y) == kFan) << x << "," << y;
    }
}

// Where the frame's scaling puts each source pixel, as the canvas learns it
// from two thin probes, is where fitting a probe of the source's size (every
// pixel numbered) puts it: fitted by width and by height, scaled up and down,
// with and without the margin.
TEST(SectorScale, PlacementIsWhereFittingPutsEveryPixel)
{
    const struct {
        int w, h;
        double X, Y;
        double margin;
    } cases[] = {
        {842, 486, 800, 600, StationConstants::kDisplayMargin}, // fitted by width, scaled down
        {842, 486, 1024, 768, StationConstants::kDisplayMargin},
        {396, 486, 1024, 768, StationConstants::kDisplayMargin}, // fitted by height, scaled up
        {968, 968, 1200, 500, StationConstants::kDisplayMargin},
        {640, 512, 2048, 1536, StationConstants::kDisplayMargin}, // pixel ratio 2
        {3000, 20, 300, 200, 0.0}, // a strong reduction along one axis
        {7, 5, 900, 700, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.X << "x" << c.Y);
        DisplaySettings settings;
        settings.margin = c.margin;
        FrameOverlays overlays;
        overlays.setSettings(settings);

        QImage probe(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        // Each pixel's low 24 bits hold its index `y*w + x`. All sizes here stay below 2^24 pixels
        // (968 × 968 = 937024), so any scaled pixel names its source exactly.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                reinterpret_cast<QRgb*>(probe.scanLine(y))[x] = 0xff000000u | QRgb(y * c.w + x);
        double left = 0, top = 0;
        // Scales the probe as a frame is scaled and returns the offset of its top-left corner
        // through `left` and `top`.
        const QImage scaled = overlays.fitIntoArea(probe, c.X, c.Y, left, top);
        // Computes, without scaling any image, which source column and row each output pixel
        // takes, plus the same offset.
        const FrameOverlays::Placement placement = overlays.placementIn(QSize(c.w, c.h), c.X, c.Y);

        ASSERT_EQ(int(placement.columns.size()), scaled.width());
        ASSERT_EQ(int(placement.rows.size()), scaled.height());
        EXPECT_EQ(placement.left, left);
        EXPECT_EQ(placement.top, top);
        int wrong = 0;
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x) {
                const QRgb expected = 0xff000000u | QRgb(placement.rows[std::size_t(y)] * c.w +
                                                          placement.columns[std::size_t(x)]);
                wrong += reinterpret_cast<const QRgb*>(scaled.constScanLine(y))[x] != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
    // No pixels to place.
    FrameOverlays overlays;
    // A zero area, or a source with no pixels, gives no columns to place.
    EXPECT_TRUE(overlays.placementIn(QSize(842, 486), 0, 0).columns.empty());
    EXPECT_TRUE(overlays.placementIn(QSize(), 800, 600).columns.empty());
}

TEST(SectorScale, FullCircleInnerScaleFollowsTheSetting)
{
    for (bool inner : {true, false}) {
        PipelineFixture f;
        f.info.setIsShowSonarScale(inner);
        QImage img = plain(400, 400);
        ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawSectorScale(img, fanHeader(360, 40), 800, 600, 1.0, kBackground));
        // Fitted by height: radius 252 around (400, 300).
        EXPECT_EQ(anyNear(img, 400, 300, 1, isGrey), inner) << "diameters";
        // The inner circle is at half the radius, 400 + 126 = 526; the outer one is at 400 + 252 =
        // 652. Only the inner marks depend on the setting.
        EXPECT_EQ(anyNear(img, 526, 300, 1, isGrey), inner) << "inner circle";
        EXPECT_TRUE(anyNear(img, 652, 300, 1, isGrey)) << "outer circle";
        EXPECT_TRUE(anyNear(img, 652, 312, 10, isWhite)) << "outer range label";
        EXPECT_EQ(anyNear(img, 526, 312, 8, isWhite), inner) << "inner range label";
    }
}

struct HorCase {
    const char* name;
    uint16_t columns;
    bool mirror;
    // Tells for each column whether a tick is expected there.
    std::function<bool(int)> labelled;
};

class HorScale : public testing::TestWithParam<HorCase> {};

TEST_P(HorScale, TicksAtLabelledColumns)
{
    const HorCase& c = GetParam();
    PipelineFixture f;
    f.info.setIsMirrorHor(c.mirror);
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::Demodulation;
    h.numPerRow = c.columns;
    QImage img = plain(c.columns, 10, Qt::black);
    const double X = 640;
    ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawHorScale(img, h, X, 100, 1.0));
    ASSERT_EQ(img.size(), QSize(640, 100));

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(18);
    // Ticks are sought in the five rows just under the top of an 18-pixel Times New Roman line
    // centred on y = 50. The metrics must match the font the overlay draws with, or the rows miss
    // the ticks.
    const int tickTop = int(50 - QFontMetricsF(font).height() / 2);
    for (int l = 0; l < c.columns; ++l) {
        // Column centres: with 64 columns over 640 pixels, each is 10 wide, so column l is sought
        // at 10 × l + 5.
        const int x = int(X / c.columns * l + X / c.columns * 0.5);
        bool tick = false;
        for (int y = tickTop + 1; y <= tickTop + 5; ++y)
            tick = tick || anyNear(img, x, y, 1, isWhite);
        EXPECT_EQ(tick, c.labelled(l)) << "column " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Overlay, HorScale,
    testing::Values(HorCase{"EverySecondOf64", 64, false, [](int l) { return l % 2 == 0; }},
                    HorCase{"EveryOneOf20", 20, false, [](int) { return true; }},
                    HorCase{"MirroredRunsRightToLeft", 64, true, [](int l) { return (63 - l) % 2 == 0; }}),
    [](const testing::TestParamInfo<HorCase>& i) { return i.param.name; });

TEST(DoaGrid, PanelsSideBySideWithAGap)
{
    PipelineFixture f;
    QImage img = plain(64, 100, QColor(200, 0, 0));
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::Doa;
    ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawDoaGrid(img, h, 800, 600, 1.0, kBackground));
    ASSERT_EQ(img.size(), QSize(800, 600));
    // Panels of (800 - 56) / 2 = 372 pixels at x = 16 and x = 412, from y = 81.6.
    EXPECT_EQ(img.pixelColor(100, 200), QColor(200, 0, 0));
    EXPECT_EQ(img.pixelColor(400, 200), kBackground) << "gap";
    EXPECT_EQ(img.pixelColor(600, 200), QColor(200, 0, 0));
    EXPECT_TRUE(anyNear(img, 16, 523, 3, isWhite)) << "first frequency tick";
}

TEST(FrameText, WarnsWhenTheImageIsTooShortButDrawsAnyway)
{
    // Only the 40-pixel image is too short and logs the warning; both still get the time line near
    // the top left.
    for (int height : {40, 200}) {
        PipelineFixture f;
        LogCapture log;
        QImage img = plain(300, height, Qt::black);
        packageInfo h;
        h.frameSerialNum = 12;
        // Five bytes are copied with no terminator into the name field of a default header.
        std::memcpy(h.deviceName, "ORV-1", 5);
        ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawFrameText(img, h));
        EXPECT_EQ(log.contains(QStringLiteral("Text exceeds image bounds!")), height == 40) << height;
        EXPECT_TRUE(anyNear(img, 30, 12, 10, isWhite)) << "time line";
    }
}

TEST(SonarOrigin, PlacesTheApexAndScale)
{
    const struct {
        const char* name;
        QSize image;
        float angle;
        bool mirrorVec;
        double x, y, ratio;
    } cases[] = {
        {"FittedByWidthBottom", {842, 486}, 120, false, 400, (600 - 672.0 / 842 * 486) / 2 + 672.0 / 842 * 486,
         672.0 / 842 * 486 / 40},
        {"FittedByHeightBottom", {400, 600}, 60, false, 400, 552, 504.0 / 40},
        {"FittedByHeightTop", {400, 600}, 60, true, 400, 48, 504.0 / 40},
        {"FullCircle", {400, 400}, 360, false, 400, 300, 504.0 * 0.5 / 40},
    };
    for (const auto& c : cases) {
        PipelineFixture f;
        f.info.setIsMirrorVec(c.mirrorVec);
        // `fUpdate` writes the apex position and pixels per metre into the `InformationCenter`,
        // where they are read back below.
        f.proc.fUpdate(plain(c.image.width(), c.image.height()), fanHeader(c.angle, 40));
        EXPECT_DOUBLE_EQ(f.info.sonarInScreenOriginX(), c.x) << c.name;
        EXPECT_NEAR(f.info.sonarInScreenOriginY(), c.y, 1e-9) << c.name;
        EXPECT_NEAR(f.info.screenActualRatio(), c.ratio, 1e-9) << c.name;
    }
}

TEST(Overlay, NullImagesAreRefusedWithTheirLog)
{
    PipelineFixture f;
    const packageInfo h = fanHeader(90, 10);
    const struct {
        const char* log;
        std::function<bool(QImage&)> call;
    } cases[] = {
        {"绘制网格刻度失败，图片为空",
         [&](QImage& i) { return f.proc.displayComposer().overlays().fDrawSectorScale(i, h, 800, 600, 1, kBackground); }},
        {"在图像中间绘制刻度失败，图片为空", [&](QImage& i) { return f.proc.displayComposer().overlays().fDrawHorScale(i, h, 800, 600, 1); }},
        {"图片为空，不绘制doa 的网格", [&](QImage& i) { return f.proc.displayComposer().overlays().fDrawDoaGrid(i, h, 800, 600, 1, kBackground); }},
        {"需要创建扇形遮罩的图片为空,不进行任何操作",
         [&](QImage& i) { return f.proc.displayComposer().overlays().fCutSectorFromMask(i, 90, kBackground); }},
        {"图片为空，计算声纳坐标失败",
         [&](QImage& i) {
             // `fUpdateSonarOrigin` returns a geometry, not a flag, so only its log line is
             // checked here.
             f.proc.displayComposer().fUpdateSonarOrigin(i, h);
             return false;
         }},
    };
    for (const auto& c : cases) {
        LogCapture log;
        QImage empty;
        EXPECT_FALSE(c.call(empty)) << c.log;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << c.log;
    }
    QImage empty;
    // Frame text also refuses a null image; no log line is checked for it.
    EXPECT_FALSE(f.proc.displayComposer().overlays().fDrawFrameText(empty, h));
}

struct MaskCase {
    const char* name;
    float angle;
    bool mirrorVec;
    bool masked;
    QPoint inside;
    QPoint outside;
    // Expected log line when the angle is above 180 and not 360; the negative-angle case overrides
    // it.
    const char* log = "未处理开角大于180 且不等于360 的情况"; // when not masked
};

class FanMask : public testing::TestWithParam<MaskCase> {};

TEST_P(FanMask, KeepsTheFanAndPaintsTheRest)
{
    const MaskCase& c = GetParam();
    PipelineFixture f;
    f.info.setIsMirrorVec(c.mirrorVec);
    LogCapture log;
    QImage img = plain(200, 100);
    // The return value says whether a mask was applied. `mirrorVec` decides whether the apex is at
    // the bottom or the top, which is why inside and outside points swap between the first two
    // cases.
    EXPECT_EQ(f.proc.displayComposer().overlays().fCutSectorFromMask(img, c.angle, kBackground), c.masked);
    EXPECT_EQ(img.pixelColor(c.inside), kFan);
    EXPECT_EQ(img.pixelColor(c.outside), c.masked ? kBackground : kFan);
    EXPECT_EQ(log.contains(QString::fromUtf8(c.log)), !c.masked);
}

INSTANTIATE_TEST_SUITE_P(Overlay, FanMask,
                         testing::Values(MaskCase{"SonarAtBottom", 60, false, true, {100, 10}, {10, 90}},
                                         MaskCase{"SonarAtTop", 60, true, true, {100, 90}, {10, 10}},
                                         MaskCase{"FullCircle", 360, false, true, {100, 50}, {5, 5}},
                                         MaskCase{"UnhandledAngle", 200, false, false, {100, 50}, {5, 5}},
                                         MaskCase{"NegativeAngle", -30, false, false, {100, 50}, {5, 5},
                                                  "开角无效，不进行遮罩"}),
                         [](const testing::TestParamInfo<MaskCase>& i) { return i.param.name; });

// A frame with detail everywhere, so that a pixel taken from the wrong source
// position shows.
QImage patternFrame(int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uint8_t((x * 7 + y * 13 + (x * y) / 5) & 0xff);
    return img;
}

// The display copy drawn step by step, without the cached canvas.
QImage drawnDisplayCopy(PipelineFixture& f, const QImage& frame, const packageInfo& h, double W, double H, double r)
{
    // The frame is flipped vertically unless the sonar is set at the top, and horizontally when
    // mirrored left-right.
    QImage copy = frame.mirrored(f.info.isMirrorHor(), !f.info.isMirrorVec());
    // Only indexed frames get the palette; the 32-bit start-up picture keeps its own colours.
    if (copy.format() == QImage::Format_Indexed8)
        copy.setColorTable(ColorTable::instance().palette(ColorTable::colorName(f.info.colorTable())));
    // Mask first, then the scale, so lines and labels lie on top of the masked background.
    f.proc.displayComposer().overlays().fCutSectorFromMask(copy, float(VoDovuzidEVE::openingAngle(h)), kBackground);
    f.proc.displayComposer().overlays().fDrawSectorScale(copy, h, W, H, r, kBackground);
    return copy;
}

// Largest channel difference, and how many pixels differ at all.
std::pair<int, int> compareImages(const QImage& a, const QImage& b)
{
    // A size mismatch is reported as the largest possible difference, with every pixel counted as
    // differing.
    if (a.size() != b.size())
        return {256, a.width() * a.height()};
    int largest = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Alpha is compared too, so a pixel left transparent where the drawing is opaque
            // fails.
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            largest = std::max(largest, d);
            differing += d > 0;
        }
    }
    return {largest, differing};
}

// Rounding of the blends at antialiased edges and under antialiased strokes
// may differ by a few levels; everything else is identical.
constexpr int kEdgeLevels = 3;

// One display setting or frame property changed after the other; every
// shown image must equal the step-by-step drawing of the same frame.
TEST(CachedSectorCanvas, RedrawAfterEachGeometryChangeEqualsTheDrawnImage)
{
    PipelineFixture f;
    const struct {
        const char* name;
        std::function<void(PipelineFixture&, packageInfo&, QImage&)> change;
    } steps[] = {
        {"first frame, 120 degrees, 40 m", [](PipelineFixture&, packageInfo&, QImage&) {}},
        {"same geometry again", [](PipelineFixture&, packageInfo&, QImage&) {}},
        {"range 0.8 m", [](PipelineFixture&, packageInfo& h, QImage&) { h.maxDist = 0.8f; }},
        {"opening 90 degrees", [](PipelineFixture&, packageInfo& h, QImage& img) {
             h.horAngleReso = 90;
             img = patternFrame(687, 486);
         }},
        {"mirrored left-right", [](PipelineFixture& p, packageInfo&, QImage&) { p.info.setIsMirrorHor(true); }},
        {"sonar at the top", [](PipelineFixture& p, packageInfo&, QImage&) { p.info.setIsMirrorVec(true); }},
        {"inner scale off", [](PipelineFixture& p, packageInfo&, QImage&) { p.info.setIsShowSonarScale(false); }},
        {"other palette", [](PipelineFixture& p, packageInfo&, QImage&) { p.info.setColorTable(4); }},
        {"pixel ratio 2", [](PipelineFixture& p, packageInfo&, QImage&) { p.info.setShowImagePixelRatio(2.0); }},
        {"display fitted by height", [](PipelineFixture& p, packageInfo&, QImage&) {
             p.info.setShowImagePixelRatio(1.0);
             p.info.setShowImageWidth(1200);
             p.info.setShowImageHeight(500);
         }},
        {"full circle", [](PipelineFixture& p, packageInfo& h, QImage& img) {
             p.info.setIsShowSonarScale(true);
             h.horAngleReso = 360;
             img = patternFrame(968, 968);
         }},
        {"back to the first geometry", [](PipelineFixture& p, packageInfo& h, QImage& img) {
             p.info.setIsMirrorHor(false);
             p.info.setIsMirrorVec(false);
             p.info.setShowImageWidth(800);
             p.info.setShowImageHeight(600);
             h.horAngleReso = 120;
             h.maxDist = 40;
             img = patternFrame(842, 486);
         }},
        {"32-bit frame (the start-up placeholder)", [](PipelineFixture&, packageInfo& h, QImage& img) {
             h.horAngleReso = 60;
             // The same 90 m range as the start-up picture, on a 32-bit frame.
             h.maxDist = 90;
             img = patternFrame(640, 512).convertToFormat(QImage::Format_ARGB32);
         }},
        {"per-beam spacing, 0.4 degrees x 64 beams", [](PipelineFixture&, packageInfo& h, QImage& img) {
             // As the step's name says, this value is spacing per beam: 0.4 × 64 = 25.6 degrees of
             // opening.
             h.horAngleReso = 0.4f;
             img = patternFrame(396, 486);
         }},
        {"unhandled angle", [](PipelineFixture&, packageInfo& h, QImage&) { h.horAngleReso = 200; }},
    };

    packageInfo h = fanHeader(120, 40);
    QImage frame = patternFrame(842, 486);
    for (const auto& step : steps) {
        // Changes add up: each step starts from the frame, header and settings the earlier steps
        // left.
        step.change(f, h, frame);
        f.proc.fUpdate(frame, h);
        // Read back from the model each time, since several steps change the display size or pixel
        // ratio.
        const double W = f.info.showImageWidth();
        const double H = f.info.showImageHeight();
        const double r = f.info.showImagePixelRatio();
        const QImage drawn = drawnDisplayCopy(f, frame, h, W, H, r);
        const QImage shown = f.lastPixmap;
        ASSERT_EQ(shown.size(), drawn.size()) << step.name;
        // The pixel ratio is compared too, so a picture of the right size but the wrong logical
        // scale fails.
        EXPECT_EQ(shown.devicePixelRatio(), drawn.devicePixelRatio()) << step.name;
        // Both are converted to one format first, because the cached picture and the drawn copy
        // may come in different formats.
        const auto [largest, differing] = compareImages(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                                        drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_LE(largest, kEdgeLevels) << step.name << ": " << differing << " pixels differ";
    }
    ASSERT_TRUE(f.lastPixmap.save(artifactPath(QStringLiteral("cached_sector_canvas_last.png"))));
}

// Display and projection keep a canvas each: alternating between them draws
// each at its own size and still matches the drawing.
TEST(CachedSectorCanvas, DisplayAndProjectionKeepTheirOwnCanvas)
{
    PipelineFixture f;
    f.info.setScreenProjectionWidth(1280);
    f.info.setScreenProjectionHeight(720);
    // With projection on, each frame feeds two canvases of different sizes.
    f.info.setIsScreenProjection(true);
    QImage projected;
    QObject::connect(&f.proc, &Processing::sigUpdatescreenProjectionPixmap, [&](const QImage& img) { projected = img; });
    const packageInfo h = fanHeader(120, 40);
    const QImage frame = patternFrame(842, 486);
    // The second pass uses canvases already built. If display and projection shared one canvas,
    // each would be rebuilt at the other's size, and a wrong cached size would show in this pass.
    for (int i = 0; i < 2; ++i) {
        f.proc.fUpdate(frame, h);
        f.proc.fUpdateScreenProjectionPixmap(frame, h);
        EXPECT_LE(compareImages(f.lastPixmap, drawnDisplayCopy(f, frame, h, 800, 600, 1.0)).first, kEdgeLevels);
        EXPECT_LE(compareImages(projected, drawnDisplayCopy(f, frame, h, 1280, 720, 1.0)).first, kEdgeLevels);
    }
}

} // namespace

// The display pictures are written again once nobody holds them, only the
// fan's pixels when the canvas stayed: each shown picture equals one composed
// afresh, and a picture still held (here every third) never changes, across
// a geometry change and with the pool of pictures run dry.
TEST(CachedSectorCanvas, ReusedPicturesEqualFreshOnesAndHeldOnesNeverChange)
{
    // The process of the worker's own display composer, compared against a fresh composer given
    // the same settings.
    PipelineFixture f;
    packageInfo h = fanHeader(120, 40);
    QList<QImage> held;
    QList<QImage> heldAsShown;
    // The first geometry's canvas is fitted by width, the second's (a narrow
    // fan) by height: one pixel lower and wider, its pictures composed into
    // the memory of the first's and of the spare picture kept ready.
    QSize source(842, 486);
    for (int i = 0; i < 12; ++i) {
        // From frame 4 on, a narrow fan fitted by height changes the canvas geometry; frame 7
        // changes only the range.
        if (i == 4) {
            h.horAngleReso = 0.4f;
            source = QSize(396, 486);
        }
        if (i == 7)
            h.maxDist = 20;
        QImage frame = patternFrame(source.width(), source.height());
        // Every fifth row, starting at `i % 5`, is filled with a value that depends on the frame,
        // so consecutive frames differ and stale pixels would show.
        for (int y = i % 5; y < frame.height(); y += 5)
            std::memset(frame.scanLine(y), (i * 29) & 0xff, std::size_t(frame.width()));
        f.proc.fUpdate(frame, h);
        FrameComposer fresh(FrameComposer::Output::Display);
        fresh.setSettings(f.proc.displayComposer().settings());
        // A fresh composer builds its canvas from nothing, so equality means the reused memory and
        // the cached canvas left nothing behind.
        EXPECT_EQ(f.lastPixmap, fresh.compose(frame, h)) << "frame " << i;
        if (i % 3 == 0) {
            held.append(f.lastPixmap);
            heldAsShown.append(f.lastPixmap.copy());
        }
        // After the first frame one extra picture is kept ready. Later frames are composed into it
        // and into the memory of earlier pictures.
        if (i == 0)
            f.proc.displayComposer().keepSparePicture();
    }
    for (int k = 0; k < held.size(); ++k)
        EXPECT_EQ(held[k], heldAsShown[k]) << "held picture " << k;
}

// A picture nobody else holds lends its memory to a picture of another size
// that fits in it, and stays alive as long as that one; a held or too small
// picture lends nothing.
TEST(LargePagesPictures, ReshapedPicturesBorrowOnlyFreeMemoryThatFits)
{
    // A 1024 × 768 picture from kept memory; its bits address is recorded to see whether later
    // pictures reuse it.
    QImage lender = LargePages::image(1024, 768, QImage::Format_ARGB32_Premultiplied, LargePages::Use::Kept);
    lender.fill(Qt::red);
    const uchar* memory = lender.constBits();
    // Moving the only reference lets the smaller 1023 × 768 picture take the same memory.
    QImage narrower = LargePages::reshaped(std::move(lender), 1023, 768, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(narrower.isNull());
    EXPECT_EQ(narrower.constBits(), memory);
    EXPECT_EQ(narrower.size(), QSize(1023, 768));
    narrower.fill(Qt::blue);
    // 1024 × 767 still fits in the original memory, and the blue fill shows the memory is passed
    // on unchanged, not copied.
    QImage again = LargePages::reshaped(std::move(narrower), 1024, 767, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.constBits(), memory);
    EXPECT_EQ(again.pixelColor(1023, 766), QColor(Qt::blue)); // the memory, not a copy

    // With a second reference alive, the copy passed in is shared, so it lends nothing and the
    // result is null.
    const QImage holder = again;
    EXPECT_TRUE(LargePages::reshaped(QImage(again), 800, 600, QImage::Format_ARGB32_Premultiplied).isNull());
    QImage small(100, 100, QImage::Format_ARGB32_Premultiplied);
    // 101 × 100 needs more memory than the 100 × 100 picture has, so it is refused.
    EXPECT_TRUE(LargePages::reshaped(std::move(small), 101, 100, QImage::Format_ARGB32_Premultiplied).isNull());
    // A null image has no memory to lend.
    EXPECT_TRUE(LargePages::reshaped(QImage(), 10, 10, QImage::Format_ARGB32_Premultiplied).isNull());
}
