// Demodulation (type 1) and direction-of-arrival (type 5) frames through the
// frame worker: scaling, the fan view, the chart series, the strongest
// channel, the waterfall and the ranges of its axes.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PipelineSupport.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Pixels of this colour lie outside the drawn fan; the tests use it to tell inside from outside.
const QColor kBackground = QColor::fromRgba(StationConstants::kBackground);

// The buffer holds 16 zero bytes past the payload while the length passed stays payload.size(), so
// any read just past the stated end stays inside the allocation and finds zeros.
bool process(Processing& proc, const packageInfo& h, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> buffer(payload.size() + 16, 0);
    std::copy(payload.begin(), payload.end(), buffer.begin());
    return proc.fProcessFrame(h, buffer.data(), payload.size());
}

packageInfo demodHeader(int rows, int channels, uint8_t dataWidth = 0, uint8_t brightness = 17)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::Demodulation;
    h.dataWidth = dataWidth;
    h.numPerRow = uint16_t(channels);
    h.rowNumPerPack = 1;
    h.packNumPerFrame = uint16_t(rows);
    h.brightness = brightness;
    h.horAngleReso = 90;
    h.maxDist = 10;
    return h;
}

// Rows x channels bytes from a function of (row, channel).
template <typename F>
std::vector<uint8_t> demodBytes(int rows, int channels, F value)
{
    std::vector<uint8_t> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < channels; ++c)
            out.push_back(uint8_t(value(r, c)));
    return out;
}

// Appends the float's IEEE bits least significant byte first: 1.0f becomes 00 00 80 3F.
void appendFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

// Four rows per pack carry four arrays of bins floats each, in one pack per frame.
packageInfo doaHeader(int bins)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::Doa;
    h.dataWidth = 2;
    h.numPerRow = uint16_t(bins);
    h.rowNumPerPack = 4;
    h.packNumPerFrame = 1;
    return h;
}

struct Spectrum {
    std::vector<float> freq, freqStrength, angle, angleStrength;
};

// Writes freq, freqStrength, angle and angleStrength one after another, so 4 bins make 4 x 4 x 4 =
// 64 bytes.
std::vector<uint8_t> doaPayload(const Spectrum& s)
{
    std::vector<uint8_t> out;
    for (const auto* a : {&s.freq, &s.freqStrength, &s.angle, &s.angleStrength})
        for (float v : *a)
            appendFloat(out, v);
    return out;
}

// Frequencies 1000, 2000, ... and bearings -30, -10, 10, ... in steps of 20, with every bin of a
// kind at the same strength.
Spectrum flatSpectrum(int n, float freqStrength, float angleStrength)
{
    Spectrum s;
    for (int i = 0; i < n; ++i) {
        s.freq.push_back(1000.f + 1000.f * float(i));
        s.freqStrength.push_back(freqStrength);
        s.angle.push_back(-30.f + 20.f * float(i));
        s.angleStrength.push_back(angleStrength);
    }
    return s;
}

struct ChartRecord {
    int count = 0;
    QList<QPointF> strength, phase, contrast;
};

// Keeps the count of chart emissions and only the series from the last one.
void recordCharts(Processing& proc, ChartRecord& rec)
{
    QObject::connect(proc.chart(), &DemodulationChart::sigUpdateDemodulatingChart,
                     [&rec](const QList<QPointF>& s, const QList<QPointF>& p, const QList<QPointF>& c) {
                         ++rec.count;
                         rec.strength = s;
                         rec.phase = p;
                         rec.contrast = c;
                     });
}

QList<double> ys(const QList<QPointF>& points)
{
    QList<double> out;
    for (const QPointF& p : points)
        out.append(p.y());
    return out;
}

TEST(DemodulationFrame, BrightnessScalesTheSamples)
{
    // Worked from the cases: 17 shows the sample unchanged and 18 doubles it (100 to 200, 200 to
    // 400 clamped to 255). 16 halves it with the remainder dropped (101 to 50), 20 gives 40 x 8 =
    // 320 clamped to 255, and 0 shows nothing.
    const struct {
        uint8_t brightness;
        int sample;
        int shown;
    } cases[] = {{17, 100, 100}, {18, 100, 200}, {18, 200, 255}, {16, 101, 50}, {20, 40, 255}, {0, 255, 0}};
    for (const auto& c : cases) {
        PipelineFixture f;
        // A fresh fixture per case; a one-row, two-channel frame where only the first pixel is
        // checked.
        ASSERT_TRUE(process(f.proc, demodHeader(1, 2, 0, c.brightness), {uint8_t(c.sample), 0}));
        const QImage img = f.proc.currentImage();
        ASSERT_EQ(img.format(), QImage::Format_Indexed8);
        ASSERT_EQ(img.size(), QSize(2, 1));
        EXPECT_EQ(img.pixelIndex(0, 0), c.shown) << "brightness " << int(c.brightness) << " sample " << c.sample;
    }
}

TEST(DemodulationFrame, FanViewLaysChannelsOverTheAngleAndRowsAlongTheRadius)
{
    PipelineFixture f;
    f.info.setColorTable(0); // grey: colour = value
    // setDemodulation(true) selects the fan view; without it the frame is the flat rows image.
    f.info.setDemodulation(true);
    // 32 channels, 101 rows: the value grows with the channel, row 50 is brighter.
    const int M = 32, G = 101;
    ASSERT_TRUE(process(f.proc, demodHeader(G, M), demodBytes(G, M, [](int r, int c) { return 4 * c + (r == 50 ? 100 : 0); })));
    const QImage fan = f.proc.currentImage();
    // The fan is 600 x 300 with its apex at the middle of the bottom edge and a radius of 300, so
    // the top edge lies on the radius.
    ASSERT_EQ(fan.size(), QSize(600, 300));

    // Straight above the apex at half the radius: channel position M/2 - 1, row (G - 1)/2.
    EXPECT_NEAR(qRed(fan.pixel(300, 150)), 4 * (M / 2 - 1) + 100, 1);
    // The 90-degree fan spans 45 to 135 degrees from the apex (300, 300). (400, 204) is 100 right
    // and 96 up, about 43.8 degrees, so outside; (400, 196) is 104 up, about 46.1 degrees, so
    // inside. The x = 200 points mirror this.
    const struct {
        const char* where;
        int x, y;
        bool inside;
    } points[] = {
        {"44 degrees", 400, 204, false}, {"46 degrees", 400, 196, true},   {"136 degrees", 200, 204, false},
        {"134 degrees", 200, 196, true}, {"at the radius", 300, 0, false}, {"near the apex", 300, 295, true},
    };
    for (const auto& p : points)
        EXPECT_EQ(fan.pixelColor(p.x, p.y) != kBackground, p.inside) << p.where;
    // Channel 0 on the left edge, the last channel on the right.
    EXPECT_LT(qRed(fan.pixel(250, 240)), qRed(fan.pixel(350, 240)));
}

TEST(DemodulationFrame, FanViewFollowsTheFlipsLikeTheOtherFans)
{
    // With mirrorVec the fan opens downward from its apex on screen, hence +14 instead of -14 in
    // y; the origin comes from the fixture either way.
    for (bool mirrorVec : {false, true}) {
        PipelineFixture f;
        f.info.setColorTable(0);
        f.info.setDemodulation(true);
        f.info.setIsMirrorVec(mirrorVec);
        // Rows near the apex dark, far rows bright.
        ASSERT_TRUE(process(f.proc, demodHeader(50, 16), demodBytes(50, 16, [](int r, int) { return r < 25 ? 50 : 200; })));
        const QImage shown = f.lastPixmap;
        ASSERT_FALSE(shown.isNull());
        // Just inside the fan from its apex, wherever the display puts it.
        // Beside the centre line, which carries a bearing line of the scale.
        const int x = int(f.info.sonarInScreenOriginX()) + 10;
        const int y = int(f.info.sonarInScreenOriginY()) + (mirrorVec ? 14 : -14);
        // Grey 50 is a near row, so the pixel shows the apex side of the data whichever way the
        // fan is flipped.
        EXPECT_EQ(shown.pixelColor(x, y), QColor(50, 50, 50)) << "mirrorVec " << mirrorVec;
    }
}

TEST(DemodulationChart, SeriesOfTheSelectedChannelAndRow)
{
    PipelineFixture f;
    ChartRecord rec;
    recordCharts(f.proc, rec);
    // 3 rows x 2 channels of I/Q pairs with whole magnitudes.
    const int16_t iq[3][2][2] = {{{3, 4}, {6, -8}}, {{0, -7}, {-5, 12}}, {{8, 6}, {-9, 0}}};
    std::vector<uint8_t> raw;
    for (const auto& row : iq)
        for (const auto& s : row)
            for (int16_t v : s) {
                raw.push_back(uint8_t(v & 0xff));
                raw.push_back(uint8_t((v >> 8) & 0xff));
            }

    ASSERT_TRUE(process(f.proc, demodHeader(3, 2, 17), raw));
    EXPECT_EQ(rec.count, 0) << "nothing while the chart is closed";

    f.info.setIsDemodulatingChart(true);
    ASSERT_TRUE(process(f.proc, demodHeader(3, 2, 17), raw));
    ASSERT_EQ(rec.count, 1);
    // Strength is the magnitude of the selected channel (0 at first) down the rows: 5, 7, 10.
    // Contrast is the magnitude across channels in the selected row (0): 5 from (3, 4) and 10 from
    // (6, -8).
    EXPECT_EQ(ys(rec.strength), (QList<double>{5, 7, 10}));
    EXPECT_EQ(ys(rec.contrast), (QList<double>{5, 10}));
    ASSERT_EQ(rec.phase.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rec.phase[i].x(), i);
        // Phase is atan2(Q, I) of the selected channel per row, with the row index as x.
        EXPECT_DOUBLE_EQ(rec.phase[i].y(), std::atan2(double(iq[i][0][1]), double(iq[i][0][0])));
    }

    // A new selection recomputes at once from the last frame; outside the
    // frame a series stays empty.
    const struct {
        int channel, row;
        QList<double> strength, contrast;
        int phase;
    } selections[] = {
        {1, 2, {10, 13, 9}, {10, 9}, 3},
        {2, 1, {}, {7, 13}, 0},
        {1, 3, {10, 13, 9}, {}, 3},
        {-1, -1, {}, {}, 0},
    };
    // Channel 1, row 2 gives strength 10, 13, 9 and contrast 10, 9. Channel 2 is past the two
    // channels, so strength and phase are empty while row 1 still gives 7, 13. Row 3 is past the
    // three rows, which empties contrast; -1, -1 empties all three.
    for (const auto& s : selections) {
        const int before = rec.count;
        emit f.info.sigSelectDemodulatingChannel(s.channel, s.row);
        ASSERT_EQ(rec.count, before + 1);
        EXPECT_EQ(ys(rec.strength), s.strength) << s.channel << "," << s.row;
        EXPECT_EQ(ys(rec.contrast), s.contrast) << s.channel << "," << s.row;
        EXPECT_EQ(rec.phase.size(), s.phase) << s.channel << "," << s.row;
    }

    // Without I/Q samples there is no phase.
    emit f.info.sigSelectDemodulatingChannel(1, 2);
    // Without I/Q the bytes are the strengths: rows {1,2}, {3,4}, {5,6}, so the kept selection
    // channel 1, row 2 gives 2, 4, 6 and 5, 6.
    ASSERT_TRUE(process(f.proc, demodHeader(3, 2, 0), {1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(rec.phase.isEmpty());
    EXPECT_EQ(ys(rec.strength), (QList<double>{2, 4, 6}));
    EXPECT_EQ(ys(rec.contrast), (QList<double>{5, 6}));

    // Reopening the chart starts again from channel 0, row 0.
    f.info.setIsDemodulatingChart(false);
    f.info.setIsDemodulatingChart(true);
    // Closing and reopening resets the selection to channel 0, row 0, giving 1, 3, 5 and 1, 2.
    ASSERT_TRUE(process(f.proc, demodHeader(3, 2, 0), {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ys(rec.strength), (QList<double>{1, 3, 5}));
    EXPECT_EQ(ys(rec.contrast), (QList<double>{1, 2}));

    // The fan view has no chart.
    const int before = rec.count;
    f.info.setDemodulation(true);
    // In the fan view the frame is processed but no chart signal is emitted.
    ASSERT_TRUE(process(f.proc, demodHeader(3, 2, 0), {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rec.count, before);
}

TEST(DemodulationFrame, StrongestChannel)
{
    // Channel 3 is bright in rows 0..199, channel 5 brighter in rows 200..299.
    auto bytes = [](int rows) {
        // Sums per channel over the rows decide. At 150 rows channel 3 has 1500 against 150, and
        // at 200 rows 2000 against 200. At 300 rows it has 2100 against 200 + 100 x 50 = 5200, and
        // at 400 rows 2200 against 10200.
        return demodBytes(rows, 8, [](int r, int c) { return c == 3 && r < 200 ? 10 : (c == 5 && r >= 200 ? 50 : 1); });
    };
    const struct {
        int rows;
        int strongest;
    } cases[] = {{150, 3}, {200, 3}, {400, 5}, {300, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(DemodulationChart::fStrongestChannel(bytes(c.rows).data(), c.rows, 8), c.strongest) << c.rows << " rows";

    const std::vector<uint8_t> zeros(8 * 10, 0);
    // All-zero data gives channel 0, and equal sums give the lower channel.
    EXPECT_EQ(DemodulationChart::fStrongestChannel(zeros.data(), 10, 8), 0);
    const std::vector<uint8_t> tie = demodBytes(10, 8, [](int, int c) { return c == 2 || c == 6 ? 9 : 0; });
    EXPECT_EQ(DemodulationChart::fStrongestChannel(tie.data(), 10, 8), 2) << "the first of equal sums";

    // Published with each frame while the readout is on.
    PipelineFixture f;
    ASSERT_TRUE(process(f.proc, demodHeader(400, 8), bytes(400)));
    // No readout setting is changed before this frame, and the 400-row frame publishes 5.
    EXPECT_EQ(f.info.sumPointValue(), 5);
    f.info.setSumDemodulation(false);
    ASSERT_TRUE(process(f.proc, demodHeader(150, 8), bytes(150)));
    // With the readout off, the 150-row frame, whose strongest channel is 3, leaves the published
    // 5 unchanged.
    EXPECT_EQ(f.info.sumPointValue(), 5);
}

TEST(DoaFrame, WaterfallStacksTheNewestSpectrumOnTop)
{
    PipelineFixture f;
    // Factors for frequency and bearing strengths: with 1 and 0.5, bearing strengths twice the
    // frequency ones show the same index.
    emit f.info.sigDoaFre(1.0f);
    emit f.info.sigDoaAngle(0.5f);
    QList<bool> doa;
    QObject::connect(&f.proc, &Processing::sigIsDoaType, [&](bool d) { doa.append(d); });
    for (float strength : {10.f, 20.f, 30.f})
        ASSERT_TRUE(process(f.proc, doaHeader(4), doaPayload(flatSpectrum(4, strength, 2 * strength))));
    EXPECT_EQ(doa, (QList<bool>{true, true, true}));

    const QImage img = f.proc.currentImage();
    ASSERT_EQ(img.format(), QImage::Format_Indexed8);
    // Width 8 holds the 4 frequency bins and then the 4 bearing bins. Each new spectrum goes to
    // row 0 and pushes the older ones down, so after 10, 20, 30 the rows read 30, 20, 10 and row 3
    // is still 0.
    ASSERT_EQ(img.size(), QSize(8, FrameFormer::kWaterfallRows));
    const int expected[] = {30, 20, 10, 0};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(img.pixelIndex(0, row), expected[row]) << "frequency, row " << row;
        EXPECT_EQ(img.pixelIndex(4, row), expected[row]) << "angle, row " << row;
    }
    EXPECT_EQ(img.pixelIndex(7, 99), 0);

    // Scaled strengths from 255 up show 255; negative or missing ones 0.
    Spectrum s = flatSpectrum(4, 0, 0);
    s.freqStrength = {254.9f, 255.f, 1e9f, -3.5f};
    s.angleStrength = {std::numeric_limits<float>::quiet_NaN(), 2.f, -1e9f, std::numeric_limits<float>::infinity()};
    ASSERT_TRUE(process(f.proc, doaHeader(4), doaPayload(s)));
    const QImage top = f.proc.currentImage();
    // Frequency: 254.9 drops to 254, 255 and 1e9 show 255, and -3.5 shows 0. Bearing, scaled by
    // 0.5: NaN gives 0, 2 becomes 1, -1e9 gives 0 and infinity gives 255.
    const int row0[] = {254, 255, 255, 0, 0, 1, 0, 255};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(top.pixelIndex(x, 0), row0[x]) << "column " << x;
}

TEST(DoaFrame, BinRangesReachTheStateModelAndTheGrid)
{
    PipelineFixture f;
    QSignalSpy fre(f.proc.chart(), &DemodulationChart::sigDoaFre);
    QSignalSpy angle(f.proc.chart(), &DemodulationChart::sigDoaAngle);
    Spectrum s = flatSpectrum(5, 100, 100);
    s.angle = {10, -60, 0, 60, 20};
    ASSERT_TRUE(process(f.proc, doaHeader(5), doaPayload(s)));
    // The ranges are the smallest and largest bins, not the first and last: bearings 10, -60, 0,
    // 60, 20 give -60 to 60.
    ASSERT_EQ(fre.count(), 1);
    EXPECT_EQ(fre[0][0].toFloat(), 1000.f);
    EXPECT_EQ(fre[0][1].toFloat(), 5000.f);
    ASSERT_EQ(angle.count(), 1);
    EXPECT_EQ(angle[0][0].toFloat(), -60.f);
    EXPECT_EQ(angle[0][1].toFloat(), 60.f);
    EXPECT_EQ(f.info.doaMinFre(), 1000.f);
    EXPECT_EQ(f.info.doaMaxFre(), 5000.f);
    EXPECT_EQ(f.info.doaMinAngle(), -60.f);
    EXPECT_EQ(f.info.doaMaxAngle(), 60.f);
    EXPECT_TRUE(f.info.isDoaData());

    // The grid's labels follow the ranges: a frame with other bins redraws them.
    QImage waterfall = f.proc.currentImage();
    const packageInfo h = doaHeader(5);
    // waterfall is kept from the first frame, so both grids are drawn over the same data and any
    // difference comes from the labels alone.
    QImage first = waterfall.copy();
    ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawDoaGrid(first, h, 800, 600, 1.0, kBackground));
    s.freq = {20000, 30000, 40000, 50000, 60000};
    ASSERT_TRUE(process(f.proc, doaHeader(5), doaPayload(s)));
    QImage second = waterfall.copy();
    ASSERT_TRUE(f.proc.displayComposer().overlays().fDrawDoaGrid(second, h, 800, 600, 1.0, kBackground));
    // The bottom-left band holds the frequency labels, which change with the new bins; the band to
    // its right holds the bearing labels, which stay because the bearing bins are unchanged.
    const QRect labels(0, 530, 400, 70);
    EXPECT_NE(first.copy(labels), second.copy(labels)) << "frequency labels";
    const QRect angleLabels(410, 530, 390, 70);
    EXPECT_EQ(first.copy(angleLabels), second.copy(angleLabels)) << "bearing labels";
}

TEST(DoaFrame, SharesTheSampleBufferWithDemodulationAndDeviceImages)
{
    // After a demodulation frame the waterfall continues from its samples,
    // after a device image from zeros.
    packageInfo device = demodHeader(2, 8);
    device.packType = VoDovuzidEVE::PacketType::SectorRaw;
    device.dataHeight = 2;
    device.horAngleReso = 360;
    for (bool deviceImage : {false, true}) {
        PipelineFixture f;
        ASSERT_TRUE(process(f.proc, demodHeader(2, 8), demodBytes(2, 8, [](int r, int c) { return 10 * r + c + 1; })));
        if (deviceImage) {
            ASSERT_TRUE(process(f.proc, device, std::vector<uint8_t>(16, 90)));
        }
        ASSERT_TRUE(process(f.proc, doaHeader(4), doaPayload(flatSpectrum(4, 0, 0))));
        const QImage img = f.proc.currentImage();
        // The new spectrum of zeros is row 0. Without a device image, row 1 is demodulation row 0
        // (sample 1 at column 0) and row 2 is demodulation row 1 (10 + 7 + 1 = 18 at column 7).
        // After the device image those rows are 0.
        EXPECT_EQ(img.pixelIndex(0, 1), deviceImage ? 0 : 1) << "after a device image: " << deviceImage;
        EXPECT_EQ(img.pixelIndex(7, 2), deviceImage ? 0 : 18) << "after a device image: " << deviceImage;
    }
}

TEST(DemodulationFrame, FramesShorterThanTheirHeaderAreRefused)
{
    // Each frame is shorter than its header asks for: 10 x 4 rows need 40 bytes, 2 x 4 I/Q samples
    // of 4 bytes need 32, and 10 bins x 4 arrays x 4 bytes need 160.
    const struct {
        const char* what;
        packageInfo header;
        std::size_t bytes;
    } cases[] = {
        {"demodulation rows", demodHeader(10, 4), 20},
        {"I/Q samples", demodHeader(2, 4, 17), 16},
        {"spectra", doaHeader(10), 100},
    };
    for (const auto& c : cases) {
        PipelineFixture f;
        // A good frame comes first, so the check below can show the refused frame leaves the image
        // as it was.
        ASSERT_TRUE(process(f.proc, demodHeader(1, 2), {7, 7}));
        const QImage before = f.proc.currentImage();
        LogCapture log;
        EXPECT_FALSE(process(f.proc, c.header, std::vector<uint8_t>(c.bytes, 1))) << c.what;
        // The refusal writes this exact log line.
        EXPECT_TRUE(log.contains(QStringLiteral("帧数据不足，不显示"))) << c.what;
        EXPECT_EQ(f.proc.currentImage(), before) << c.what;
    }
}

} // namespace

// A header angle below 3 is degrees per channel, for every output of the fan
// view alike: 1.5 degrees x 60 channels is drawn, masked, shown and saved as
// a grid screenshot exactly as 90 degrees; the screenshot is the fan masked
// and scaled as on the display, not a flat strip.
TEST(DemodulationFrame, PerChannelAngleIsOneRuleForTheFanViewAndItsScreenshot)
{
    // The screenshot goes to an OrvShot folder under the current directory, so the test works in a
    // temporary directory and restores the old one afterwards.
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    struct Output {
        QImage formed, shown, grid;
    };
    // Builds the fan, the displayed image and one grid screenshot for a header angle; reso 1.5
    // means 1.5 x 60 = 90 degrees.
    auto outputs = [](float reso) {
        PipelineFixture f;
        f.info.setColorTable(0);
        f.info.setDemodulation(true);
        packageInfo h = demodHeader(101, 60);
        h.horAngleReso = reso;
        Output o;
        EXPECT_TRUE(process(f.proc, h, demodBytes(101, 60, [](int r, int c) { return 40 + c + r; })));
        o.formed = f.proc.currentImage();
        o.shown = f.lastPixmap;
        emit f.info.sigScreenShotGrid();
        // Lets pending events run so the screenshot is written before the folder is listed.
        QCoreApplication::processEvents();
        const QStringList shots = QDir("OrvShot").entryList(QDir::Files);
        EXPECT_EQ(shots.size(), 1);
        if (!shots.isEmpty()) {
            o.grid = QImage("OrvShot/" + shots[0]).convertToFormat(QImage::Format_RGB32);
            // Removing the file keeps the next call's listing at one file.
            QFile::remove("OrvShot/" + shots[0]);
        }
        return o;
    };
    const Output perChannel = outputs(1.5f);
    const Output whole = outputs(90.f);
    QDir::setCurrent(oldDir);
    ASSERT_FALSE(perChannel.formed.isNull());
    EXPECT_EQ(perChannel.formed, whole.formed);
    EXPECT_EQ(perChannel.shown, whole.shown);
    ASSERT_FALSE(perChannel.grid.isNull());
    EXPECT_EQ(perChannel.grid, whole.grid);
    // Outside the 90-degree fan the screenshot is the background; inside, the data.
    const QImage& g = perChannel.grid;
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    // The screenshot is also written to the artifacts folder; nothing below reads it back.
    g.save(QStringLiteral(ORV_TEST_ARTIFACTS "/demod_fan_grid_shot.png"));
    // Near the bottom-left corner lies outside the fan from 45 to 135 degrees, so it is
    // background. A point just right of the centre, 160 up from the bottom, lies inside.
    EXPECT_EQ(g.pixelColor(g.width() / 60, g.height() * 29 / 30), kBackground);
    EXPECT_NE(g.pixelColor(g.width() / 2 + 10, g.height() - 160), kBackground);
}
