#include <sys/resource.h>

#include <algorithm>
#include <string>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "PipelineSupport.h"
#include "Wait.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Device-image frames (type 2) of `packets` packets, one 16-pixel row each.
packageInfo deviceFrameHeader(uint32_t frame, uint16_t serial, uint16_t packets)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::SectorRaw;
    h.dataWidth = 0;
    h.numPerRow = 16;
    h.rowNumPerPack = 1;
    h.dataHeight = packets;
    h.packSerialNum = serial;
    h.packNumPerFrame = packets;
    h.frameSerialNum = frame;
    h.horAngleReso = 60;
    h.maxDist = 10;
    return h;
}

void pushFrame(PacketRing& ring, uint32_t frame, uint16_t packets)
{
    const std::vector<uint8_t> row(16, 80);
    for (uint16_t s = 0; s < packets; ++s)
        ring.push(makeSlot(deviceFrameHeader(frame, s, packets), row.data(), row.size()).data(), VoDovuzidEVE::kPacketSize);
}

void drain(PipelineFixture& f)
{
    while (f.ring.displayHasData())
        f.proc.fTakePacket();
}

TEST(ProcessingLoop, DropsFramesWhileTooFarBehind)
{
    PipelineFixture f;
    // Frame 1 completes with 40 packets still pending (more than 3 x 10):
    // dropped. Frame 2 completes with 30 pending and is shown, as are the rest.
    for (uint32_t frame = 1; frame <= 5; ++frame)
        pushFrame(f.ring, frame, 10);
    drain(f);
    EXPECT_EQ(f.shown, (QList<uint32_t>{2, 3, 4, 5}));
    EXPECT_EQ(f.proc.stats().framesShown, 4u);
    EXPECT_EQ(f.proc.stats().framesBehind, 1u);
}

// The first frame of a geometry builds maps and canvases while the next frames
// arrive (pushed here from its display signal): that backlog is worked off,
// not dropped. A frame of the geometry already shown has no such excuse.
struct ArrivalCase {
    const char* name;
    float secondRange;  // range of frame 2; frame 1's is 10
    bool expectDrop;    // under the plain backlog rule
};

class BacklogAfterNewGeometry : public testing::TestWithParam<ArrivalCase> {};

TEST_P(BacklogAfterNewGeometry, WorksOffOnlyTheBacklogOfANewGeometry)
{
    const ArrivalCase c = GetParam();
    PipelineFixture f;
    const std::vector<uint8_t> row(16, 80);
    auto push = [&](uint32_t frame, float range) {
        for (uint16_t s = 0; s < 10; ++s) {
            packageInfo h = deviceFrameHeader(frame, s, 10);
            h.maxDist = range;
            f.ring.push(makeSlot(h, row.data(), row.size()).data(), VoDovuzidEVE::kPacketSize);
        }
    };
    push(1, 10);
    drain(f);
    // Frames 3 to 7 arrive while frame 2 is being formed: 50 packets, more than 3 frames.
    QObject::connect(&f.proc, &Processing::sig_packageInfo, [&](const packageInfo& h) {
        if (h.frameSerialNum == 2)
            for (uint32_t frame = 3; frame <= 7; ++frame)
                push(frame, c.secondRange);
    });
    push(2, c.secondRange);
    drain(f);
    const QList<uint32_t> all{1, 2, 3, 4, 5, 6, 7};
    const QList<uint32_t> frame3Dropped{1, 2, 4, 5, 6, 7};
    EXPECT_EQ(f.shown, c.expectDrop ? frame3Dropped : all);
    EXPECT_EQ(f.proc.stats().framesBehind, c.expectDrop ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(ProcessingLoop, BacklogAfterNewGeometry,
                         testing::Values(ArrivalCase{"SameGeometry", 10, true},
                                         ArrivalCase{"RangeChanged", 20, false}),
                         [](const testing::TestParamInfo<ArrivalCase>& i) { return std::string(i.param.name); });

// Beam frames of 64 beams x 100 rows in 10 packets, their range in metres.
packageInfo beamHeader(uint32_t frame, float range, uint16_t serial)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.numPerRow = 64;
    h.rowNumPerPack = 10;
    h.rowSerialNum = uint16_t(serial * 10);
    h.dataHeight = 100;
    h.packSerialNum = serial;
    h.packNumPerFrame = 10;
    h.frameSerialNum = frame;
    h.horAngleReso = 120;
    h.maxDist = range;
    h.distReso = range / 100;
    return h;
}

constexpr uint8_t kBeamSample = 90;

void pushBeamPackets(PacketRing& ring, uint32_t frame, float range, uint16_t first, uint16_t last)
{
    const std::vector<uint8_t> rows(64 * 10, kBeamSample);
    for (uint16_t s = first; s <= last; ++s)
        ring.push(makeSlot(beamHeader(frame, range, s), rows.data(), rows.size()).data(), VoDovuzidEVE::kPacketSize);
}

// The first packet of a frame of a new geometry makes its maps and canvas
// while the rest arrives: the frames that arrive meanwhile (here four more,
// 49 packets pending when the first frame completes) are worked off, not
// dropped, and the picture is the one the frame gives without preparation.
TEST(ProcessingLoop, FramesArrivingWhileANewGeometryIsPreparedAreWorkedOff)
{
    PipelineFixture f;
    for (const float range : {10.f, 20.f}) {
        SCOPED_TRACE(range);
        const QList<uint32_t> before = f.shown;
        const uint32_t first = uint32_t(before.size()) + 1;
        pushBeamPackets(f.ring, first, range, 0, 0);
        f.proc.fTakePacket();
        pushBeamPackets(f.ring, first, range, 1, 9);
        for (uint32_t frame = first + 1; frame <= first + 4; ++frame)
            pushBeamPackets(f.ring, frame, range, 0, 9);
        drain(f);
        EXPECT_EQ(f.shown.mid(before.size()), (QList<uint32_t>{first, first + 1, first + 2, first + 3, first + 4}));
        EXPECT_EQ(f.proc.stats().framesBehind, 0u);
    }

    // The same frames (the last two are mixed) formed and shown by a worker
    // that never saw a packet of them.
    PipelineFixture unprepared;
    std::vector<uint8_t> payload(64 * 100 + FrameAssembler::kReadSlack, 0);
    std::fill_n(payload.begin(), 64 * 100, kBeamSample);
    for (const uint32_t frame : {9u, 10u})
        ASSERT_TRUE(unprepared.proc.fProcessFrame(beamHeader(frame, 20.f, 9), payload.data(), 64 * 100));
    EXPECT_EQ(f.lastPixmap, unprepared.lastPixmap);
}

// A display that keeps losing ground after a new geometry drops frames again.
TEST(ProcessingLoop, BacklogThatGrowsAfterANewGeometryIsDropped)
{
    PipelineFixture f;
    uint32_t next = 2;
    // Each frame shown brings two more (bounded), from the first frame on.
    QObject::connect(&f.proc, &Processing::sig_packageInfo, [&](const packageInfo&) {
        for (int k = 0; k < 2 && next <= 40; ++k)
            pushFrame(f.ring, next++, 10);
    });
    pushFrame(f.ring, 1, 10);
    drain(f);
    EXPECT_GT(f.proc.stats().framesBehind, 0u);
    EXPECT_EQ(f.shown.back(), 40u);
}

// A frame is judged by what arrived of it: two packets of a header claiming
// 100 are two packets' worth of backlog, not a hundred.
TEST(ProcessingLoop, BacklogFollowsThePacketsThatArrived)
{
    PipelineFixture f;
    const std::vector<uint8_t> row(16, 80);
    for (uint16_t serial : {0, 1})
        f.ring.push(makeSlot(deviceFrameHeader(1, serial, 100), row.data(), row.size()).data(),
                    VoDovuzidEVE::kPacketSize);
    for (uint32_t frame = 2; frame <= 5; ++frame)
        pushFrame(f.ring, frame, 10);
    drain(f);
    EXPECT_EQ(f.shown, (QList<uint32_t>{2, 3, 4, 5}));
}

TEST(ProcessingLoop, ShowsFramesAgainAfterTheRingWasOverrun)
{
    PipelineFixture f;
    LogCapture log;
    // The display stalled while more than a whole ring of packets arrived.
    const uint32_t frames = uint32_t(PacketRing::kSlotCount) / 10 + 50;
    for (uint32_t frame = 1; frame <= frames; ++frame)
        pushFrame(f.ring, frame, 10);
    drain(f);
    EXPECT_EQ(f.ring.displayPending(), 0);
    ASSERT_FALSE(f.shown.isEmpty()) << "the newest frames of the backlog are shown";
    EXPECT_EQ(f.shown.back(), frames);
    EXPECT_EQ(log.count(QStringLiteral("丢失数据包")), 1) << "one line for the whole overrun";
    EXPECT_EQ(f.proc.stats().packetsOverrun, frames * 10 - PacketRing::kSlotCount);

    // Caught up: every new frame is shown again.
    f.shown.clear();
    pushFrame(f.ring, frames + 1, 10);
    drain(f);
    pushFrame(f.ring, frames + 2, 10);
    drain(f);
    EXPECT_EQ(f.shown, (QList<uint32_t>{frames + 1, frames + 2}));
}

// Frame 1 of a 6-packet JPEG loses one packet, frame 2 arrives whole: frame 1
// is dropped as damaged and frame 2 is shown, whichever packet was lost (when
// the last one is lost, frame 2's first packet completes frame 1 and belongs
// to frame 2).
class JpegCompleteness : public testing::TestWithParam<int> {};

TEST_P(JpegCompleteness, DamagedFrameIsDroppedAndTheNextShown)
{
    PipelineFixture f;
    LogCapture log;
    const QByteArray jpeg = encodeImage(greyImage(40, 30, 90), "JPEG");
    ASSERT_LT(jpeg.size(), 6 * 200);
    QByteArray payload = jpeg;
    payload.resize(6 * 200, '\0');
    auto push = [&](uint32_t frame, uint16_t serial) {
        packageInfo h;
        h.packType = VoDovuzidEVE::PacketType::SectorJpeg;
        h.numPerRow = 200;
        h.rowNumPerPack = 1;
        h.packSerialNum = serial;
        h.packNumPerFrame = 6;
        h.frameSerialNum = frame;
        h.dataHeight = uint32_t(jpeg.size());
        h.horAngleReso = 90;
        h.maxDist = 20;
        f.ring.push(makeSlot(h, reinterpret_cast<const uint8_t*>(payload.constData()) + serial * 200, 200).data(),
                    VoDovuzidEVE::kPacketSize);
    };
    for (uint16_t s = 0; s < 6; ++s) {
        if (s != GetParam())
            push(1, s);
    }
    for (uint16_t s = 0; s < 6; ++s)
        push(2, s);
    drain(f);
    EXPECT_EQ(log.count(QStringLiteral("jpg 数据损坏，丢弃。数据总包数：6 当前写入的包数：5")), 1);
    EXPECT_EQ(f.shown, (QList<uint32_t>{2}));
    EXPECT_EQ(f.proc.stats().framesDamaged, 1u);
    EXPECT_EQ(f.proc.currentImage().height(), 30);
}

INSTANTIATE_TEST_SUITE_P(ProcessingLoop, JpegCompleteness, testing::Values(0, 4, 5),
                         [](const testing::TestParamInfo<int>& i) { return "Lost" + std::to_string(i.param); });

// A network that overtakes and repeats packets: every frame is shown once,
// whole where its packets arrived, never as an extra, almost empty frame made
// of a straggler; a repeated JPEG packet does not make its frame look damaged.
TEST(ProcessingLoop, OvertakenAndRepeatedPacketsShowEachFrameOnce)
{
    PipelineFixture f;
    const std::vector<uint8_t> row(16, 80);
    auto push = [&](uint32_t frame, uint16_t serial) {
        f.ring.push(makeSlot(deviceFrameHeader(frame, serial, 4), row.data(), row.size()).data(),
                    VoDovuzidEVE::kPacketSize);
    };
    // Frame 1: packet 2 overtaken by the last; frame 2: the last packet twice;
    // frame 3: packet 0 twice, and a straggler of frame 2 in between.
    const std::pair<uint32_t, uint16_t> order[] = {{1, 0}, {1, 1}, {1, 3}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3},
                                                   {2, 3}, {3, 0}, {3, 0}, {2, 2}, {3, 1}, {3, 2}, {3, 3}};
    for (const auto& [frame, serial] : order) { // the display keeps up
        push(frame, serial);
        drain(f);
    }
    EXPECT_EQ(f.shown, (QList<uint32_t>{1, 2, 3}));
    EXPECT_EQ(f.proc.stats().packetsLate, 3u);

    const QByteArray jpeg = encodeImage(greyImage(40, 30, 90), "JPEG");
    QByteArray payload = jpeg;
    payload.resize(6 * 200, '\0');
    for (uint16_t serial : {0, 1, 2, 2, 3, 4, 5}) {
        packageInfo h;
        h.packType = VoDovuzidEVE::PacketType::SectorJpeg;
        h.numPerRow = 200;
        h.rowNumPerPack = 1;
        h.packSerialNum = serial;
        h.packNumPerFrame = 6;
        h.frameSerialNum = 9;
        h.dataHeight = uint32_t(jpeg.size());
        h.horAngleReso = 90;
        h.maxDist = 20;
        f.ring.push(makeSlot(h, reinterpret_cast<const uint8_t*>(payload.constData()) + serial * 200, 200).data(),
                    VoDovuzidEVE::kPacketSize);
    }
    drain(f);
    EXPECT_EQ(f.shown.back(), 9u);
    EXPECT_EQ(f.proc.stats().framesDamaged, 0u);
}

// A lying header claims a frame of 12000 full packets and only one arrives:
// taking the frame and clearing its slot must cost what arrived, not the
// 69.6 MB the header claims. Counted in page faults, which the untouched
// (lazily zeroed) frame buffers take on first write.
TEST(ProcessingLoop, HugeClaimedFrameCostsOnlyWhatArrived)
{
    PipelineFixture f;
    packageInfo h;
    h.packType = 7; // not imaged: the frame itself does no work
    h.numPerRow = 5544;
    h.rowNumPerPack = 1;
    h.packNumPerFrame = 12000;
    h.frameSerialNum = 1;
    const std::vector<uint8_t> row(5544, 1);
    f.ring.push(makeSlot(h, row.data(), row.size()).data(), VoDovuzidEVE::kPacketSize);
    h.frameSerialNum = 2; // completes frame 1
    f.ring.push(makeSlot(h, row.data(), row.size()).data(), VoDovuzidEVE::kPacketSize);
    // The worker's buffers are made with its first frame: not counted.
    drain(f);
    h.frameSerialNum = 3; // completes frame 2, clearing the slot frame 1 used
    f.ring.push(makeSlot(h, row.data(), row.size()).data(), VoDovuzidEVE::kPacketSize);

    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    drain(f);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    // A whole frame would be about 17000 pages; a packet is two.
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 1000);
}

TEST(ProcessingLoop, UnknownDataWidthIsLoggedAndSkipped)
{
    PipelineFixture f;
    LogCapture log;
    const std::vector<uint8_t> row(16, 80);
    f.ring.push(makeSlot(deviceFrameHeader(1, 0, 2), row.data(), 16).data(), VoDovuzidEVE::kPacketSize);
    packageInfo bad = deviceFrameHeader(1, 1, 2);
    bad.dataWidth = 4;
    f.ring.push(makeSlot(bad, row.data(), 16).data(), VoDovuzidEVE::kPacketSize);
    f.ring.push(makeSlot(deviceFrameHeader(1, 1, 2), row.data(), 16).data(), VoDovuzidEVE::kPacketSize);
    drain(f);
    EXPECT_EQ(log.count(QStringLiteral("数据位宽错误，什么也不做，正常情况不会进入这个判断")), 1);
    EXPECT_EQ(f.proc.stats().packetsRejected, 1u);
    EXPECT_EQ(f.shown, (QList<uint32_t>{1}));
}

// Thousands of malformed packets (unknown widths, damaged JPEG frames) write
// a few lines, not one per packet.
TEST(ProcessingLoop, MalformedFloodIsSummedInTheLog)
{
    PipelineFixture f;
    LogCapture log;
    const std::vector<uint8_t> row(16, 80);
    for (uint32_t i = 0; i < 2000; ++i) {
        packageInfo bad = deviceFrameHeader(i, 0, 2);
        bad.dataWidth = 4;
        f.ring.push(makeSlot(bad, row.data(), 16).data(), VoDovuzidEVE::kPacketSize);
        packageInfo jpeg = deviceFrameHeader(i, 0, 6);
        jpeg.packType = VoDovuzidEVE::PacketType::SectorJpeg;
        f.ring.push(makeSlot(jpeg, row.data(), 16).data(), VoDovuzidEVE::kPacketSize);
        drain(f);
    }
    const int widthLines = log.count(QStringLiteral("数据位宽错误"));
    const int jpegLines = log.count(QStringLiteral("jpg 数据损坏"));
    EXPECT_GE(widthLines, 1);
    EXPECT_LE(widthLines, 10);
    EXPECT_GE(jpegLines, 1);
    EXPECT_LE(jpegLines, 10);
}

TEST(ProcessingLoop, WorkerThreadDeliversFramesQueued)
{
    PipelineFixture f;
    // Let the construction-time redraw run first: it would re-send the newest frame.
    QCoreApplication::processEvents();
    f.proc.start();
    pushFrame(f.ring, 7, 3);
    pushFrame(f.ring, 8, 3);
    waitUntil([&] { return f.shown.size() >= 2; });
    f.proc.stop();
    EXPECT_EQ(f.shown, (QList<uint32_t>{7, 8}));
    EXPECT_FALSE(f.lastPixmap.isNull());
}

} // namespace
