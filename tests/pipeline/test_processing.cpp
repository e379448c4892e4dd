#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "PipelineSupport.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Device-image frames (type 2) of `packets` packets, one 16-pixel row each.
packageInfo deviceFrameHeader(uint32_t frame, uint16_t serial, uint16_t packets)
{
    packageInfo h;
    h.packType = 2;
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
}

TEST(ProcessingLoop, JpegFramesNeedEveryPacket)
{
    PipelineFixture f;
    LogCapture log;
    const QByteArray jpeg = encodeImage(greyImage(40, 30, 90), "JPEG");
    ASSERT_LT(jpeg.size(), 6 * 200);
    QByteArray payload = jpeg;
    payload.resize(6 * 200, '\0');
    auto push = [&](uint32_t frame, uint16_t serial) {
        packageInfo h;
        h.packType = 4;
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
    for (uint16_t s : {0, 1, 2, 3, 5}) // packet 4 lost
        push(1, s);
    for (uint16_t s = 0; s < 6; ++s)
        push(2, s);
    drain(f);
    EXPECT_TRUE(log.contains(QStringLiteral("jpg 数据损坏，丢弃。数据总包数：6 当前写入的包数：5")));
    EXPECT_EQ(f.shown, (QList<uint32_t>{2}));
    EXPECT_EQ(f.proc.currentImage().height(), 30);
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
    EXPECT_EQ(f.shown, (QList<uint32_t>{1}));
}

TEST(ProcessingLoop, WorkerThreadDeliversFramesQueued)
{
    PipelineFixture f;
    // Let the construction-time redraw run first: it would re-send the newest frame.
    QCoreApplication::processEvents();
    f.proc.start();
    pushFrame(f.ring, 7, 3);
    pushFrame(f.ring, 8, 3);
    QElapsedTimer timer;
    timer.start();
    while (f.shown.size() < 2 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    f.proc.stop();
    EXPECT_EQ(f.shown, (QList<uint32_t>{7, 8}));
    EXPECT_FALSE(f.lastPixmap.isNull());
}

} // namespace
