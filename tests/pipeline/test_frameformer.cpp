// The frame former and the composers on their own: settings as a value, no
// state model, no worker.
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "ColorTable.h"
#include "DemodulationChart.h"
#include "FrameComposer.h"
#include "FrameFormer.h"
#include "PacketRing.h"
#include "Processing.h"
#include "Wait.h"

using VoDovuzidEVE::packageInfo;
namespace PT = VoDovuzidEVE;

namespace {

// Header of a device picture (SectorRaw) with one row per packet, so `packNumPerFrame` equals the
// height. Samples are 8-bit, so a 4 × 3 frame needs 12 payload bytes.
packageInfo deviceHeader(int width, int height, float angle = 360)
{
    packageInfo h;
    h.packType = PT::PacketType::SectorRaw;
    h.numPerRow = uint16_t(width);
    h.dataHeight = uint32_t(height);
    h.rowNumPerPack = 1;
    h.packNumPerFrame = uint16_t(height);
    h.horAngleReso = angle;
    h.maxDist = 30;
    return h;
}

// A one-packet beam frame of 64 beams by 100 samples, 6400 bytes at 8 bits, spanning 120 degrees;
// 100 samples at 0.2 m reach the 20 m `maxDist`.
packageInfo beamHeader()
{
    packageInfo h;
    h.packType = PT::PacketType::BeamData;
    h.numPerRow = 64;
    h.dataHeight = 100;
    h.rowNumPerPack = 100;
    h.packNumPerFrame = 1;
    h.maxDist = 20;
    h.distReso = 0.2f;
    h.horAngleReso = 120;
    return h;
}

// Frames carry a little room past their bytes, as the worker's buffer does.
std::vector<uint8_t> payload(std::size_t n, uint8_t value)
{
    // The n payload bytes are followed by 16 zero bytes, so a former reading slightly past the
    // frame's end still reads inside the vector.
    std::vector<uint8_t> bytes(n + 16, 0);
    std::memset(bytes.data(), value, n);
    return bytes;
}

// A mix count of 1 has each picture come from one frame alone, so results do not depend on frames
// formed earlier by the same former.
DisplaySettings unmixed()
{
    DisplaySettings s;
    s.mixCount = 1;
    return s;
}

TEST(FrameFormer, FormsEachTypeWithThePalette)
{
    FrameFormer former;
    DisplaySettings s = unmixed();
    // Palette 3 is Green; the formed Indexed8 picture must carry that palette, and a raw byte of
    // 100 becomes pixel index 100 unchanged.
    s.colorTable = 3;
    former.setSettings(s);

    const auto raw = payload(12, 100);
    ASSERT_TRUE(former.form(deviceHeader(4, 3), raw.data(), 12));
    EXPECT_EQ(former.image().size(), QSize(4, 3));
    EXPECT_EQ(former.image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(former.image().colorTable(), ColorTable::instance().palette(ColorTable::colorName(3)));
    EXPECT_EQ(former.image().pixelIndex(1, 1), 100);

    const auto beams = payload(64 * 100, 90);
    ASSERT_TRUE(former.form(beamHeader(), beams.data(), 64 * 100));
    // Beam data is not kept as a 64 × 100 grid: the picture's height comes from `kSectorHeight`,
    // not from the sample count.
    EXPECT_EQ(former.image().height(), int(FrameFormer::kSectorHeight * 0.95));
    EXPECT_EQ(former.header().packType, PT::PacketType::BeamData);

    // Too few bytes for what the header claims: refused, the picture kept.
    EXPECT_FALSE(former.form(beamHeader(), beams.data(), 64 * 50));
    EXPECT_EQ(former.header().packType, PT::PacketType::BeamData);
}

// The size the canvases are built for from a frame's first packet, before
// the frame or its maps exist, is the size of the picture the frame gives;
// empty where the former shows no fan picture.
TEST(FrameFormer, PictureSizeOfTheFirstPacketIsTheFormedPictures)
{
    struct Case {
        const char* name;
        float angle;
        uint8_t type;
        uint8_t width;
    };
    // Only beam frames with sample width 0 (8-bit) or 1 (16-bit) get a size; width 7 and device
    // pictures must give an empty size and are not formed.
    const Case cases[] = {{"sector 120", 120, PT::PacketType::BeamData, 0},
                          {"narrow 16-bit", 15, PT::PacketType::BeamData, 1},
                          {"full circle", 360, PT::PacketType::BeamData, 0},
                          {"wider than a half circle", 200, PT::PacketType::BeamData, 0},
                          {"unknown sample width", 120, PT::PacketType::BeamData, 7},
                          {"device picture", 120, PT::PacketType::SectorRaw, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        packageInfo h = beamHeader();
        h.horAngleReso = c.angle;
        h.packType = c.type;
        h.dataWidth = c.width;
        const QSize size = FrameFormer::pictureSize(h);
        if (c.type != PT::PacketType::BeamData || c.width > 1) {
            EXPECT_TRUE(size.isEmpty());
            continue;
        }
        FrameFormer former;
        EXPECT_EQ(former.prepare(h), size);
        // The payload grows with sample width: 6400 bytes at 8 bits, 12800 at 16 bits.
        const std::vector<uint8_t> bytes = payload(std::size_t(64) * 100 * (c.width + 1), 50);
        ASSERT_TRUE(former.form(h, bytes.data(), 64 * 100 * std::size_t(c.width + 1)));
        EXPECT_EQ(former.image().size(), size);
    }
}

// A prepared former writes its pictures into memory kept for them: each
// picture equals an unprepared former's, its colours included, and a picture
// still held (here every third, and the device picture of another size)
// never changes while later frames are formed.
TEST(FrameFormer, PicturesInKeptMemoryEqualFreshOnesAndHeldOnesNeverChange)
{
    FrameFormer prepared;
    prepared.setSettings(unmixed());
    // Prepared without a header, so the kept memory is set up before any frame's geometry is
    // known.
    prepared.prepare();
    FrameFormer fresh;
    fresh.setSettings(unmixed());
    QList<QImage> held;
    QList<QImage> heldAsFormed;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const bool device = i == 4;
        const packageInfo h = device ? deviceHeader(40, 30, 90) : beamHeader();
        const std::size_t bytes = device ? 40 * 30 : 64 * 100;
        std::vector<uint8_t> data = payload(bytes, uint8_t(20 + 25 * i));
        // Every seventh byte is overwritten with `k*13 + i`, so pictures vary inside each frame
        // and between frames, not only by uniform level.
        for (std::size_t k = 0; k < bytes; k += 7)
            data[k] = uint8_t(k * 13 + std::size_t(i));
        ASSERT_TRUE(prepared.form(h, data.data(), bytes));
        ASSERT_TRUE(fresh.form(h, data.data(), bytes));
        EXPECT_EQ(prepared.image(), fresh.image());
        // Frames 0, 3, 6 and the device frame 4 stay referenced in `held`. A former that wrote
        // into memory still shared with these images would change them, which the final loop
        // detects.
        if (i % 3 == 0 || device) {
            held.append(prepared.image());
            // `copy()` makes a deep copy, the reference for what the held picture showed when it
            // was formed.
            heldAsFormed.append(prepared.image().copy());
        }
    }
    for (int k = 0; k < held.size(); ++k)
        EXPECT_EQ(held[k], heldAsFormed[k]) << "held picture " << k;
}

// Mixing buffers made ahead on a frame's first packet change no mixed
// picture: the same frames through a former prepared before each of them and
// through one never prepared, over type changes (the list starts over) and a
// change of the mixed count.
TEST(FrameFormer, MixedPicturesEqualWithAndWithoutBuffersMadeAhead)
{
    struct Step {
        bool device;
        int mixCount;
    };
    // Device frames at steps 4 and 5 change the type twice. The mix count drops from 3 to 2 at
    // step 7 and rises to 4 at step 9, so mixing restarts and resizes with buffers made ahead.
    const Step steps[] = {{false, 3}, {false, 3}, {false, 3}, {false, 3}, {true, 3}, {true, 3},
                          {false, 3}, {false, 2}, {false, 2}, {false, 4}, {false, 4}};
    FrameFormer ahead;
    FrameFormer plain;
    ahead.prepare();
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i);
        DisplaySettings s;
        s.mixCount = step.mixCount;
        ahead.setSettings(s);
        plain.setSettings(s);
        const packageInfo h = step.device ? deviceHeader(40, 30, 90) : beamHeader();
        const std::size_t bytes = step.device ? 40 * 30 : 64 * 100;
        std::vector<uint8_t> data = payload(bytes, uint8_t(30 + 20 * i));
        for (std::size_t k = 0; k < bytes; k += 5)
            data[k] = uint8_t(k * 7 + std::size_t(i) * 31);
        // Called before every frame, as the worker does on a frame's first packet, with the new
        // mix count already set.
        ahead.prepare(h);
        ASSERT_TRUE(ahead.form(h, data.data(), bytes));
        ASSERT_TRUE(plain.form(h, data.data(), bytes));
        EXPECT_EQ(ahead.image(), plain.image());
        ++i;
    }
}

TEST(FrameFormer, PlaybackCorrectionOnlyWhileReading)
{
    const struct {
        bool reading;
        double brightness;
        int shown;
    } cases[] = {{false, 2.0, 100}, {true, 1.0, 100}, {true, 2.0, 200}, {true, 4.0, 255}};
    for (const auto& c : cases) {
        FrameFormer former;
        DisplaySettings s = unmixed();
        s.readingFile = c.reading;
        s.brightness = c.brightness;
        former.setSettings(s);
        const auto raw = payload(12, 100);
        ASSERT_TRUE(former.form(deviceHeader(4, 3), raw.data(), 12));
        EXPECT_EQ(former.image().pixelIndex(0, 0), c.shown) << c.reading << " " << c.brightness;
    }
}

TEST(FrameFormer, ExtrasOfDoaAndDemodulationFrames)
{
    FrameFormer former;
    DisplaySettings s = unmixed();
    s.doaFreFactor = 1.f;
    s.doaAngleFactor = 1.f;
    former.setSettings(s);

    // Four arrays of two floats: bins, strengths, bearings, strengths.
    const float doa[8] = {2000.f, 1000.f, 10.f, 20.f, -30.f, 45.f, 30.f, 40.f};
    std::vector<uint8_t> bytes(sizeof doa + 16, 0);
    std::memcpy(bytes.data(), doa, sizeof doa);
    packageInfo h;
    h.packType = PT::PacketType::Doa;
    h.numPerRow = 2;
    // `numPerRow` 2 gives two values per array. Bins 2000 and 1000 give a frequency range of 1000
    // to 2000, and bearings -30 and 45 the angle range, the factors of 1 leaving the values as
    // given.
    ASSERT_TRUE(former.form(h, bytes.data(), sizeof doa));
    const FrameFormer::Extras& x = former.extras();
    EXPECT_TRUE(x.doa);
    EXPECT_EQ(x.minFre, 1000.f);
    EXPECT_EQ(x.maxFre, 2000.f);
    EXPECT_EQ(x.minAngle, -30.f);
    EXPECT_EQ(x.maxAngle, 45.f);
    // The picture's height is the fixed `kWaterfallRows`, whatever the number of values per array.
    EXPECT_EQ(former.image().size(), QSize(4, FrameFormer::kWaterfallRows));

    // Demodulation: the sink sees the scaled bytes before any correction,
    // and whether the frame is shown as a fan.
    for (bool fan : {false, true}) {
        s.demodulation = fan;
        former.setSettings(s);
        int calls = 0;
        // Starts at the opposite of the expected flag, so the check below passes only if the sink
        // actually reported `fan`.
        bool sawFan = !fan;
        std::vector<uint8_t> seen;
        former.setDemodulationSink([&](const packageInfo&, const uint8_t* b, const uint8_t* raw, bool f) {
            ++calls;
            sawFan = f;
            seen.assign(b, b + 6);
            EXPECT_EQ(raw, nullptr) << "8-bit data has no I/Q samples";
        });
        packageInfo d;
        d.packType = PT::PacketType::Demodulation;
        d.numPerRow = 3;
        d.rowNumPerPack = 2;
        d.packNumPerFrame = 1;
        d.brightness = 17;
        d.horAngleReso = 60;
        // Six sample bytes, followed by 16 zero bytes of room past the frame.
        const std::vector<uint8_t> samples = {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_TRUE(former.form(d, samples.data(), 6));
        EXPECT_FALSE(former.extras().doa);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(sawFan, fan);
        EXPECT_EQ(seen, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
        // A demodulation frame shown as a fan is no longer Indexed8; the plain one is.
        EXPECT_EQ(former.image().format() == QImage::Format_Indexed8, !fan);
    }
}

QImage fanPicture()
{
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(40, 40, 40));
    return img;
}

TEST(FrameComposer, EachOutputTakesItsArea)
{
    DisplaySettings s;
    s.showWidth = 800;
    s.showHeight = 600;
    // With a pixel ratio of 2, the display output is 1600 × 1200 device pixels for an 800 × 600
    // area.
    s.showPixelRatio = 2;
    s.projectionWidth = 320;
    s.projectionHeight = 200;
    packageInfo beam;
    beam.packType = PT::PacketType::BeamData;
    beam.horAngleReso = 120;
    beam.maxDist = 40;
    packageInfo device = beam;
    device.packType = PT::PacketType::SectorRaw;
    const struct {
        FrameComposer::Output output;
        const packageInfo* header;
        QSize size; // device pixels, to the pixel the margin rounds to
    } cases[] = {
        {FrameComposer::Output::Display, &beam, {1600, 1200}},
        {FrameComposer::Output::Projection, &beam, {320, 200}},
        // Beam frames keep the display's height in videos, other types 768.
        {FrameComposer::Output::Video, &beam, {1024, 600}},
        {FrameComposer::Output::Video, &device, {1024, 768}},
        {FrameComposer::Output::Screenshot, &beam, {200, 100}},
    };
    for (const auto& c : cases) {
        FrameComposer composer(c.output);
        composer.setSettings(s);
        const QImage out = composer.compose(fanPicture(), *c.header);
        EXPECT_NEAR(out.width(), c.size.width(), 1) << int(c.output);
        EXPECT_NEAR(out.height(), c.size.height(), 1) << int(c.output);
        // (2, 2) lies in the margin, which every output fills with the background colour.
        EXPECT_EQ(out.pixelColor(2, 2), QColor::fromRgba(StationConstants::kBackground)) << int(c.output);
    }
}

TEST(FrameComposer, ViewGeometryOfFansAndOfPicturesWithoutRange)
{
    DisplaySettings s;
    s.showWidth = 800;
    s.showHeight = 600;
    s.mirrorVec = true;
    FrameComposer composer(FrameComposer::Output::Display);
    composer.setSettings(s);

    packageInfo fan;
    fan.packType = PT::PacketType::SectorPng;
    fan.horAngleReso = 60;
    fan.maxDist = 40;
    QImage tall(400, 600, QImage::Format_Indexed8);
    // A 400 × 600 picture in an 800 × 600 view is fitted by height. The margin of 48 on each side
    // leaves 504 pixels for 40 m, so 12.6 pixels per metre. `mirrorVec` puts the apex at the top,
    // at y = 48.
    const ViewGeometry g = composer.fUpdateSonarOrigin(tall, fan);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(g.originX, 400);
    EXPECT_NEAR(g.originY, 48, 1e-9) << "apex at the top, below the margin";
    EXPECT_NEAR(g.pixelsPerMetre, 504.0 / 40, 1e-9);
    EXPECT_EQ(g.openingAngle, 60);
    EXPECT_TRUE(g.mirrorVec);
    EXPECT_TRUE(g.hasRange());

    // DOA and demodulation pictures have no range axis, so their geometry must report no range
    // even with a fan header.
    for (uint8_t type : {PT::PacketType::Doa, PT::PacketType::Demodulation}) {
        packageInfo h = fan;
        h.packType = type;
        EXPECT_FALSE(composer.fUpdateSonarOrigin(tall, h).hasRange()) << int(type);
    }
    // A null picture gives a geometry without range.
    EXPECT_FALSE(composer.fUpdateSonarOrigin(QImage(), fan).hasRange());
}

TEST(FrameComposer, ScreenshotAloneIsTheDisplayOrientation)
{
    DisplaySettings s;
    s.mirrorHor = true;
    FrameComposer composer(FrameComposer::Output::Screenshot);
    composer.setSettings(s);
    QImage img(4, 2, QImage::Format_ARGB32);
    img.fill(Qt::black);
    img.setPixelColor(0, 0, Qt::white);
    packageInfo h;
    h.packType = PT::PacketType::SectorRaw;
    // With `mirrorVec` off, the vertical flip the display copy gets is applied here too; with
    // `mirrorHor` on, white at (0, 0) ends up at (3, 1) of the 4 × 2 image.
    EXPECT_EQ(composer.onlySonar(img, h).pixelColor(3, 1), QColor(Qt::white)) << "mirrored both ways";
    h.packType = PT::PacketType::Demodulation;
    EXPECT_EQ(composer.onlySonar(img, h), img) << "demodulation as formed";
}

// Settings posted from the interface thread to a running worker: the newest
// wins, and the redraw it asks for is drawn on the worker's thread.
TEST(FrameWorkerMailbox, RedrawsOnTheWorkerThreadWithTheNewestSettings)
{
    PacketRing ring;
    Processing worker(&ring);
    std::atomic<int> pictures{0};
    std::atomic<int> lastWidth{0};
    std::atomic<bool> allOnWorker{true};
    // A direct connection runs the lambda on the emitting thread, so it can check that pictures
    // are never emitted from the application's main thread.
    QObject::connect(&worker, &Processing::sigUpdatePixmap, &worker,
                     [&](const QImage& img) {
                         if (QThread::currentThread() == QCoreApplication::instance()->thread())
                             allOnWorker = false;
                         lastWidth = img.width();
                         ++pictures;
                     },
                     Qt::DirectConnection);
    DisplaySettings s;
    s.showWidth = 400;
    s.showHeight = 300;
    // Posted before `start()`, so the first redraw already uses a width of 400.
    worker.post(s);
    worker.start();
    emit worker.sigShowInitImg();
    ASSERT_TRUE(waitUntil([&] { return pictures == 1; }));
    // A start-up picture is shown with `maxDist` 90, not a received frame.
    EXPECT_EQ(worker.currentFrameInfo().maxDist, 90.f) << "the placeholder";
    EXPECT_NEAR(lastWidth, 400, 1);

    // Four posts follow: one that only stores settings and three that ask for a redraw. The worker
    // may merge them so only the newest width, 700, is drawn, which is why at most four pictures
    // are allowed in total.
    s.showHeight = 200; // no redraw asked: taken, not drawn
    worker.post(s);
    for (int width : {500, 600, 700}) {
        s.showWidth = width;
        worker.post(s, Processing::RedrawDisplay);
    }
    ASSERT_TRUE(waitUntil([&] { return std::abs(lastWidth - 700) <= 1; }));
    worker.stop();
    EXPECT_LE(pictures, 4) << "at most one redraw per posted change";
    EXPECT_TRUE(allOnWorker);
    // Neither the start-up picture nor the redraws count as frames shown.
    EXPECT_EQ(worker.stats().framesShown, 0u);
}

} // namespace
