#include <QDir>
#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PipelineSupport.h"

using VoDovuzidEVE::packageInfo;

namespace {

const QColor kBackground(0x00, 0x1d, 0x41);
const QColor kFan(40, 40, 40);

QImage plain(int w, int h, const QColor& c = kFan)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

packageInfo fanHeader(float angle, float range)
{
    packageInfo h;
    h.packType = 0;
    h.horAngleReso = angle;
    h.maxDist = range;
    h.numPerRow = 64;
    return h;
}

// True when some pixel in the square of half-size r around (x, y) passes.
bool anyNear(const QImage& img, int x, int y, int r, const std::function<bool(QColor)>& test)
{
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
    return c.red() > 70 && c.red() < 140 && std::abs(c.red() - c.green()) < 8 && std::abs(c.red() - c.blue()) < 8;
}

QString artifactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return QStringLiteral(ORV_TEST_ARTIFACTS "/") + name;
}

TEST(SectorScale, FanWithRangeArcsAndLabels)
{
    PipelineFixture f;
    // The 120-degree strip the beam path cuts: chord of 486.4 pixels.
    QImage img = plain(842, 486);
    const packageInfo h = fanHeader(120, 40);
    ASSERT_TRUE(f.proc.fCutSectorFromMask(img, 120, kBackground));
    ASSERT_TRUE(f.proc.fDrawSectorScale(img, h, 800, 600, 1.0, kBackground));
    ASSERT_TRUE(img.save(artifactPath(QStringLiteral("sector_scale_120_40m.png"))));

    // Fitted by width: 672 x 388 at (64, 106), apex at (400, 494).
    ASSERT_EQ(img.size(), QSize(800, 600));
    EXPECT_EQ(img.pixelColor(2, 2), kBackground);
    EXPECT_EQ(img.pixelColor(790, 200), kBackground) << "outside the fan";
    EXPECT_EQ(img.pixelColor(420, 350), kFan) << "inside the fan, off the lines";
    EXPECT_TRUE(anyNear(img, 400, 508, 12, isWhite)) << "0.0m below the apex";
    EXPECT_TRUE(anyNear(img, 60, 300, 30, isWhite)) << "40m and 120 at the left end";
    EXPECT_TRUE(anyNear(img, 740, 300, 30, isWhite)) << "40m and 120 at the right end";
    EXPECT_TRUE(anyNear(img, 300, 460, 25, isWhite)) << "10m on the left edge";
    EXPECT_TRUE(anyNear(img, 450, 307, 2, isGrey)) << "20m arc between the bearing lines";
    EXPECT_TRUE(anyNear(img, 400, 400, 1, isGrey)) << "bearing line straight ahead";
}

TEST(SectorScale, UnhandledAngleGivesOnlyTheMarginCanvas)
{
    PipelineFixture f;
    LogCapture log;
    QImage img = plain(400, 300);
    ASSERT_TRUE(f.proc.fDrawSectorScale(img, fanHeader(200, 40), 800, 600, 1.0, kBackground));
    EXPECT_TRUE(log.contains(QStringLiteral("未处理大于180 度且不等于360 度的情况")));
    EXPECT_TRUE(log.contains(QStringLiteral("Processing::fDrawSectorScale")));
    ASSERT_EQ(img.size(), QSize(800, 600));
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            ASSERT_TRUE(img.pixelColor(x, y) == kBackground || img.pixelColor(x, y) == kFan) << x << "," << y;
}

TEST(SectorScale, FullCircleInnerScaleFollowsTheSetting)
{
    for (bool inner : {true, false}) {
        PipelineFixture f;
        f.info.setIsShowSonarScale(inner);
        QImage img = plain(400, 400);
        ASSERT_TRUE(f.proc.fDrawSectorScale(img, fanHeader(360, 40), 800, 600, 1.0, kBackground));
        // Fitted by height: radius 252 around (400, 300).
        EXPECT_EQ(anyNear(img, 400, 300, 1, isGrey), inner) << "diameters";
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
    std::function<bool(int)> labelled;
};

class HorScale : public testing::TestWithParam<HorCase> {};

TEST_P(HorScale, TicksAtLabelledColumns)
{
    const HorCase& c = GetParam();
    PipelineFixture f;
    f.info.setIsMirrorHor(c.mirror);
    packageInfo h;
    h.packType = 1;
    h.numPerRow = c.columns;
    QImage img = plain(c.columns, 10, Qt::black);
    const double X = 640;
    ASSERT_TRUE(f.proc.fDrawHorScale(img, h, X, 100, 1.0));
    ASSERT_EQ(img.size(), QSize(640, 100));

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(18);
    const int tickTop = int(50 - QFontMetricsF(font).height() / 2);
    for (int l = 0; l < c.columns; ++l) {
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
    h.packType = 5;
    ASSERT_TRUE(f.proc.fDrawDoaGrid(img, h, 800, 600, 1.0, kBackground));
    ASSERT_EQ(img.size(), QSize(800, 600));
    // Panels of (800 - 56) / 2 = 372 pixels at x = 16 and x = 412, from y = 81.6.
    EXPECT_EQ(img.pixelColor(100, 200), QColor(200, 0, 0));
    EXPECT_EQ(img.pixelColor(400, 200), kBackground) << "gap";
    EXPECT_EQ(img.pixelColor(600, 200), QColor(200, 0, 0));
    EXPECT_TRUE(anyNear(img, 16, 523, 3, isWhite)) << "first frequency tick";
}

TEST(FrameText, WarnsWhenTheImageIsTooShortButDrawsAnyway)
{
    for (int height : {40, 200}) {
        PipelineFixture f;
        LogCapture log;
        QImage img = plain(300, height, Qt::black);
        packageInfo h;
        h.frameSerialNum = 12;
        std::memcpy(h.deviceName, "ORV-1", 5);
        ASSERT_TRUE(f.proc.fDrawFrameText(img, h));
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
        f.proc.fUpdateSonarOrigin(plain(c.image.width(), c.image.height()), fanHeader(c.angle, 40), 800, 600);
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
         [&](QImage& i) { return f.proc.fDrawSectorScale(i, h, 800, 600, 1, kBackground); }},
        {"在图像中间绘制刻度失败，图片为空", [&](QImage& i) { return f.proc.fDrawHorScale(i, h, 800, 600, 1); }},
        {"图片为空，不绘制doa 的网格", [&](QImage& i) { return f.proc.fDrawDoaGrid(i, h, 800, 600, 1, kBackground); }},
        {"需要创建扇形遮罩的图片为空,不进行任何操作",
         [&](QImage& i) { return f.proc.fCutSectorFromMask(i, 90, kBackground); }},
        {"图片为空，计算声纳坐标失败",
         [&](QImage& i) {
             f.proc.fUpdateSonarOrigin(i, h, 800, 600);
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
    EXPECT_FALSE(f.proc.fDrawFrameText(empty, h));
}

struct MaskCase {
    const char* name;
    float angle;
    bool mirrorVec;
    bool masked;
    QPoint inside;
    QPoint outside;
};

class FanMask : public testing::TestWithParam<MaskCase> {};

TEST_P(FanMask, KeepsTheFanAndPaintsTheRest)
{
    const MaskCase& c = GetParam();
    PipelineFixture f;
    f.info.setIsMirrorVec(c.mirrorVec);
    LogCapture log;
    QImage img = plain(200, 100);
    EXPECT_EQ(f.proc.fCutSectorFromMask(img, c.angle, kBackground), c.masked);
    EXPECT_EQ(img.pixelColor(c.inside), kFan);
    EXPECT_EQ(img.pixelColor(c.outside), c.masked ? kBackground : kFan);
    EXPECT_EQ(log.contains(QStringLiteral("未处理开角大于180 且不等于360 的情况")), !c.masked);
}

INSTANTIATE_TEST_SUITE_P(Overlay, FanMask,
                         testing::Values(MaskCase{"SonarAtBottom", 60, false, true, {100, 10}, {10, 90}},
                                         MaskCase{"SonarAtTop", 60, true, true, {100, 90}, {10, 10}},
                                         MaskCase{"FullCircle", 360, false, true, {100, 50}, {5, 5}},
                                         MaskCase{"UnhandledAngle", 200, false, false, {100, 50}, {5, 5}}),
                         [](const testing::TestParamInfo<MaskCase>& i) { return i.param.name; });

} // namespace
