// The simulated head's data stream: settings echoed in the headers, every
// packet type reassembled by the placement rules, fault options, replay.
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QImage>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace VoDovuzidEVE;

namespace {

// The test's own data port: an ephemeral loopback port.
struct Sink {
    // Bound to an ephemeral loopback port; the 8 MiB receive buffer keeps bursts of datagrams from
    // being dropped before the test reads them.
    QUdpSocket socket;
    Sink()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 << 20);
    }
    // The host:port text given to --stream-to.
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }
    // Every datagram that arrives until nothing has come for quietMs.
    std::vector<QByteArray> drain(int quietMs, int maxMs = 10000)
    {
        std::vector<QByteArray> all;
        QElapsedTimer clock;
        clock.start();
        // Stops once quietMs pass with nothing new, or after maxMs in all; each wake-up empties
        // the queue, and each datagram is read into at most 8192 bytes, so longer ones are cut.
        while (clock.elapsed() < maxMs) {
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(quietMs))
                break;
            while (socket.hasPendingDatagrams())
                all.push_back(socket.receiveDatagram(8192).data());
        }
        return all;
    }
};

// Stream options shared by the packet-type cases: 64 beams, 300 rows, fan height 120, a 0.05 s
// cycle and a 20 m range; the case's own options follow.
QStringList streamArgs(const Sink& sink, QStringList extra)
{
    return QStringList{"--stream-to", sink.endpoint(), "--beams", "64", "--rows", "300",
                       "--fan-height", "120", "--work-cycle", "0.05", "--range", "20"} + extra;
}

// Sends each frame and waits up to a second for its three-byte OK before the next; an ASSERT_EQ
// failure returns only from this helper, so the caller carries on.
void sendAll(QTcpSocket& s, const std::vector<QByteArray>& frames)
{
    for (const QByteArray& f : frames) {
        s.write(f);
        s.waitForBytesWritten(1000);
        QByteArray ack;
        QElapsedTimer clock;
        clock.start();
        while (ack.size() < 3 && clock.elapsed() < 1000)
            if (s.waitForReadyRead(100))
                ack += s.readAll();
        ASSERT_EQ(ack, QByteArray("OK\n")) << f.toHex().constData();
    }
}

TEST(SimStream, CommandsStartTheStreamAndAreEchoedInHeaders)
{
    Sink sink;
    SimProcess sim({"--name", "OrvEcho"});
    ASSERT_TRUE(sim.started());
    QTcpSocket cmd;
    cmd.connectToHost(QHostAddress::LocalHost, sim.commandPort());
    ASSERT_TRUE(cmd.waitForConnected(2000));

    const uint64_t stationTime = 1577836800000ull; // 2020-01-01
    const quint16 port = sink.socket.localPort();
    // Every setting goes before Start, so the first frame must already carry all of them; the
    // RecvIpPort payload is an address followed by the sink's 16-bit port.
    sendAll(cmd, {
        cmdFrame(MaxRange, f32(30.f)), cmdFrame(WorkCycle, f32(0.05f)), cmdFrame(RangeResolution, f32(0.05f)),
        cmdFrame(WindowFunction, QByteArray(1, 3)), cmdFrame(Brightness, QByteArray(1, 40)), cmdFrame(SoundSpeed, f32(1480.f)),
        cmdFrame(Gamma, f32(0.8f)), cmdFrame(SignalMode, QByteArray(1, 2)), cmdFrame(TvgPreset, QByteArray(1, 5)),
        cmdFrame(TxPower, QByteArray(1, char(128))), cmdFrame(DynamicImprove, QByteArray(1, 1)), cmdFrame(WorkMode, QByteArray(1, 1)),
        cmdFrame(VerticalAngle, f32(12.f)), cmdFrame(Trx25DDirectionAngle, f32(30.f)), cmdFrame(AesaMode, QByteArray(1, 2)),
        cmdFrame(AdvancedTvg, f32(1.f) + f32(2.f) + f32(3.f)), cmdFrame(SyncDelay, f32(250.f)), cmdFrame(SyncMode, QByteArray(1, 2)),
        cmdFrame(AngleResolution, f32(0.5f)), cmdFrame(UtcTime, le64(stationTime)),
        cmdFrame(RecvIpPort, QByteArray::fromHex("0100007f") + le16(port)), cmdFrame(Start, QByteArray(1, 1)),
    });

    AssembledFrame f;
    ASSERT_TRUE(receiveFrame(sink.socket, f));
    // The stream's first frame is logged with the wall times of its first and
    // last datagrams (the benchmarks measure that frame's way from them).
    const QRegularExpressionMatch first = sim.waitForLine(
        QRegularExpression("^first frame serial=(\\d+) first-datagram-ms=(\\d+\\.\\d{3}) last-datagram-ms=(\\d+\\.\\d{3})$"));
    ASSERT_TRUE(first.hasMatch());
    // The first datagram's time may not be later than the last's.
    EXPECT_LE(first.captured(2).toDouble(), first.captured(3).toDouble());
    const packageInfo& h = f.header;
    EXPECT_EQ(h.deviceNameText(), "OrvEcho");
    EXPECT_EQ(h.packType, PacketType::BeamData);
    EXPECT_FLOAT_EQ(h.maxDist, 30.f);
    EXPECT_FLOAT_EQ(h.workCycle, 0.05f);
    EXPECT_FLOAT_EQ(h.distReso, 0.05f);
    // 30 m at 0.05 m resolution gives 30 / 0.05 = 600 rows.
    EXPECT_EQ(h.dataHeight, 600u);
    EXPECT_EQ(h.windowFunc, 3);
    EXPECT_EQ(h.brightness, 40);
    EXPECT_FLOAT_EQ(h.acousticVelocity, 1480.f);
    EXPECT_FLOAT_EQ(h.gamma, 0.8f);
    EXPECT_EQ(h.sigModel, 2);
    EXPECT_EQ(h.TVGSet, 5);
    EXPECT_EQ(h.power, 128);
    EXPECT_EQ(h.dynImprove, 1);
    EXPECT_EQ(h.workMode, 1);
    EXPECT_FLOAT_EQ(h.verAngleReso, 12.f);
    EXPECT_FLOAT_EQ(h.trx25DDirectionAngle, 30.f);
    EXPECT_EQ(h.aesaMode, 2);
    EXPECT_FLOAT_EQ(h.TVGA, 1.f);
    EXPECT_FLOAT_EQ(h.TVGB, 2.f);
    EXPECT_FLOAT_EQ(h.TVGC, 3.f);
    EXPECT_EQ(h.syncDelay, 250u);
    EXPECT_EQ(h.syncModel, 2);
    EXPECT_FLOAT_EQ(h.horAngleReso, 0.5f); // per-beam spacing, echoed as set
    const uint64_t utc = h.utcTime; // copied out: the packed member is not 8-byte aligned
    // The header time runs on from the station's time, so it lands within a minute after it.
    EXPECT_GE(utc, stationTime);
    EXPECT_LT(utc, stationTime + 60000);

    // A range beyond the work mode's limit is held at the limit (60 m in
    // mode 1), and the ping period grows to the two-way travel time.
    // Frames built before a change may still come: the first that shows it is
    // looked for among the next hundred (five seconds of stream).
    auto frameShowing = [&](auto changed) {
        // Reads up to 100 frames into f, so on success f holds the first frame that passes the
        // check and the caller can inspect it further.
        for (int i = 0; i < 100; ++i) {
            if (!receiveFrame(sink.socket, f))
                return false;
            if (changed(f.header))
                return true;
        }
        return false;
    };
    sendAll(cmd, {cmdFrame(MaxRange, f32(500.f))});
    ASSERT_TRUE(frameShowing([](const packageInfo& h) { return h.maxDist != 30.f; }));
    EXPECT_FLOAT_EQ(f.header.maxDist, 60.f);
    const float cycle = f.header.workCycle; // copied out: the packed member is not 4-byte aligned
    // 2 x 60 m / 1480 m/s is about 0.081 s, the two-way travel time at the sound speed set above.
    EXPECT_GE(cycle, 2 * 60.f / 1480.f);

    // The data source and passive detection choose the packet type.
    const std::pair<QByteArray, int> choices[] = {
        {cmdFrame(DataSource, QByteArray(1, PacketType::SectorPng)), PacketType::SectorPng},
        {cmdFrame(PassiveDetection, QByteArray(1, 1)), PacketType::Doa},
        {cmdFrame(PassiveDetection, QByteArray(1, 0)), PacketType::SectorPng},
        {cmdFrame(DataSource, QByteArray(1, PacketType::BeamData)), PacketType::BeamData},
    };
    // Order matters: each step starts from the last one's state, so turning passive detection off
    // goes back to the SectorPng source chosen first.
    for (const auto& [frame, type] : choices) {
        sendAll(cmd, {frame});
        EXPECT_TRUE(frameShowing([type = type](const packageInfo& h) { return h.packType == type; }))
            << "packet type " << type;
    }

    // Stop, and upload off, each silence the stream.
    sendAll(cmd, {cmdFrame(Start, QByteArray(1, 0))});
    // The log line confirms the stop before the sink is drained.
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^stream stopped"), 20000).hasMatch());
    sink.drain(300); // what was sent before
    // Once the leftovers are gone, 400 ms of quiet shows the stream has stopped.
    EXPECT_TRUE(sink.drain(400).empty());
    // With upload off, Start alone sends nothing; turning upload back on resumes the stream
    // without another Start.
    sendAll(cmd, {cmdFrame(UdpUpload, QByteArray(1, 0)), cmdFrame(Start, QByteArray(1, 1))});
    EXPECT_TRUE(sink.drain(400).empty());
    sendAll(cmd, {cmdFrame(UdpUpload, QByteArray(1, 1))});
    ASSERT_TRUE(receiveFrame(sink.socket, f));

    // Sensors: depth (pressure / 100) about 12.5 m until the pressure is
    // zeroed, attitude within a few degrees, frame numbers counting up.
    EXPECT_NEAR(f.header.press, 1250.f, 50.f);
    EXPECT_LT(std::abs(f.header.pitch), 5.f);
    EXPECT_LT(std::abs(f.header.roll), 5.f);
    const uint32_t before = f.header.frameSerialNum;
    sendAll(cmd, {cmdFrame(PressureZero)});
    // After PressureZero the pressure reads within 5 of zero, and frame numbers have kept counting
    // up meanwhile.
    EXPECT_TRUE(frameShowing([](const packageInfo& h) { return std::abs(h.press) <= 5.f; }));
    EXPECT_GT(f.header.frameSerialNum, before);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimStream, StreamingWaitsForStartUnlessStartedAtPowerOn)
{
    // Each pass has its own simulator and sink; only without --started must the sink stay empty
    // until Start is sent.
    for (const bool startedOption : {false, true}) {
        Sink sink;
        SimProcess sim(startedOption ? QStringList{"--started"} : QStringList{});
        ASSERT_TRUE(sim.started());
        QTcpSocket cmd;
        cmd.connectToHost(QHostAddress::LocalHost, sim.commandPort());
        ASSERT_TRUE(cmd.waitForConnected(2000));
        sendAll(cmd, {cmdFrame(RecvIpPort, QByteArray::fromHex("0100007f") + le16(sink.socket.localPort()))});
        AssembledFrame f;
        if (!startedOption) {
            EXPECT_TRUE(sink.drain(400).empty());
            sendAll(cmd, {cmdFrame(Start, QByteArray(1, 1))});
        }
        EXPECT_TRUE(receiveFrame(sink.socket, f)) << "started option " << startedOption;
    }
}

struct TypeCase {
    const char* name;
    QStringList args;
    std::function<void(const AssembledFrame&)> check;
};

// Mean sample over rows [from, to) and all beams, read row-major with the beams inside a row;
// 16-bit samples are divided by 256, so both widths come out on about the same 0 to 255 scale.
double meanOfRows(const AssembledFrame& f, int bytes, int from, int to)
{
    const int beams = f.header.numPerRow;
    double sum = 0;
    for (int r = from; r < to; ++r)
        for (int b = 0; b < beams; ++b) {
            const int i = (r * beams + b) * bytes;
            sum += bytes == 1 ? uint8_t(f.payload[i]) : readU16(f.payload, i) / 256.0;
        }
    return sum / ((to - from) * beams);
}

void checkBeams(const AssembledFrame& f, int bytes)
{
    const packageInfo& h = f.header;
    EXPECT_EQ(h.packType, PacketType::BeamData);
    // dataWidth is 0 for 8-bit samples and 1 for 16-bit ones.
    EXPECT_EQ(h.dataWidth, bytes == 1 ? 0 : 1);
    EXPECT_EQ(h.numPerRow, 64);
    EXPECT_EQ(h.dataHeight, 300u);
    // A packet holds as many whole rows as fit its payload; with 86 rows a packet, the count the
    // flood test uses for 8-bit data, 300 rows take ceil(300 / 86) = 4 packets.
    EXPECT_EQ(h.rowNumPerPack, int(kPayloadPerPacket) / (64 * bytes));
    EXPECT_EQ(h.packNumPerFrame, (300 + h.rowNumPerPack - 1) / h.rowNumPerPack);
    EXPECT_FLOAT_EQ(h.horAngleReso, 120.f);
    // Quiet water near the head, the seabed further out.
    EXPECT_LT(meanOfRows(f, bytes, 0, 30) * 3, meanOfRows(f, bytes, 120, 210));
}

void checkAvoidanceBlock(const AssembledFrame& f)
{
    // The avoidance block starts right after the image, whose byte count is dataHeight: one byte,
    // a 16-bit count n, then n records of 9 bytes, each two floats and a byte.
    const int at = int(f.header.dataHeight);
    ASSERT_LE(at + 3, f.payload.size());
    const int n = readU16(f.payload, at + 1);
    ASSERT_EQ(n, 3);
    ASSERT_LE(at + 3 + 9 * n, f.payload.size());
    for (int k = 0; k < n; ++k) {
        const int o = at + 3 + 9 * k;
        const float x = readF32(f.payload, o), y = readF32(f.payload, o + 4);
        // Each obstacle lies ahead (y above 0), within the 20 m range, and has a non-zero last
        // byte.
        EXPECT_GT(y, 0.f);
        EXPECT_LT(std::hypot(x, y), 20.f);
        EXPECT_GT(uint8_t(f.payload[o + 8]), 0);
    }
}

void checkDeviceImage(const AssembledFrame& f, int type)
{
    const packageInfo& h = f.header;
    EXPECT_EQ(h.packType, type);
    EXPECT_EQ(h.dataWidth, 0);
    // With one byte a sample, numPerRow x rowNumPerPack equals the packet payload, so placing
    // packets by index lays the encoded bytes end to end.
    EXPECT_EQ(h.numPerRow * h.rowNumPerPack, int(kPayloadPerPacket));
    ASSERT_LT(int(h.dataHeight), f.payload.size());
    // Only the first dataHeight bytes are the encoded image; PNG is named for that type, while
    // JPEG data is left for Qt to detect.
    const QImage img = QImage::fromData(f.payload.left(int(h.dataHeight)), type == PacketType::SectorPng ? "PNG" : nullptr);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 208); // chord of 120 degrees at radius 120
    EXPECT_EQ(img.height(), 120);
    checkAvoidanceBlock(f);
}

class SimPacketTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(SimPacketTypes, FrameReassemblesByThePlacementRules)
{
    Sink sink;
    SimProcess sim(streamArgs(sink, GetParam().args));
    ASSERT_TRUE(sim.started());
    AssembledFrame f;
    ASSERT_TRUE(receiveFrame(sink.socket, f));
    // Every packet of the frame must have been seen, not just enough bytes.
    EXPECT_EQ(f.packetsSeen, f.header.packNumPerFrame);
    GetParam().check(f);
    EXPECT_EQ(sim.terminate(), 0);
}

const TypeCase kTypeCases[] = {
    {"Beams8", {}, [](const AssembledFrame& f) { checkBeams(f, 1); }},
    {"Beams16", {"--bits", "16"}, [](const AssembledFrame& f) { checkBeams(f, 2); }},
    {"Demodulation", {"--data-source", QString::number(PacketType::Demodulation)}, [](const AssembledFrame& f) {
         const packageInfo& h = f.header;
         EXPECT_EQ(h.packType, PacketType::Demodulation);
         EXPECT_EQ(h.dataWidth, 17);
         EXPECT_EQ(h.numPerRow, 32);
         // The payload holds rows of 32 samples of 4 bytes, each read as two signed 16-bit values
         // whose hypotenuse is the magnitude; the first row must stay near the noise while some
         // row peaks above 100.
         const int rows = h.packNumPerFrame * h.rowNumPerPack;
         EXPECT_GE(rows, 512);
         double peak = 0, first = 0;
         for (int r = 0; r < rows; ++r) {
             const int o = r * 32 * 4;
             const double mag = std::hypot(int16_t(readU16(f.payload, o)), int16_t(readU16(f.payload, o + 2)));
             peak = std::max(peak, mag);
             if (r == 0)
                 first = mag;
         }
         EXPECT_GT(peak, 100.0); // an echo stands out of the noise
         EXPECT_LT(first, 40.0);
     }},
    {"Uncompressed", {"--data-source", QString::number(PacketType::SectorRaw)}, [](const AssembledFrame& f) {
         const packageInfo& h = f.header;
         EXPECT_EQ(h.packType, PacketType::SectorRaw);
         EXPECT_EQ(h.dataWidth, 0);
         EXPECT_EQ(h.numPerRow, 208);
         EXPECT_EQ(h.dataHeight, 120u);
         // The sector image is 208 columns by 120 rows, one byte a pixel, row-major; the bottom
         // corners lie outside the fan and column 104 is the centre.
         auto px = [&](int row, int col) { return uint8_t(f.payload[row * 208 + col]); };
         EXPECT_EQ(px(119, 0), 0);   // outside the fan
         EXPECT_EQ(px(119, 207), 0);
         int lit = 0;
         for (int r = 60; r < 120; ++r)
             lit += px(r, 104) > 0;
         EXPECT_GT(lit, 40);         // the centre beam has echoes
     }},
    {"Png", {"--data-source", QString::number(PacketType::SectorPng)}, [](const AssembledFrame& f) { checkDeviceImage(f, PacketType::SectorPng); }},
    {"Jpeg", {"--data-source", QString::number(PacketType::SectorJpeg)}, [](const AssembledFrame& f) { checkDeviceImage(f, PacketType::SectorJpeg); }},
    {"DirectionOfArrival", {"--passive", "--doa-bins", "128"}, [](const AssembledFrame& f) {
         const packageInfo& h = f.header;
         EXPECT_EQ(h.packType, PacketType::Doa);
         EXPECT_EQ(h.numPerRow, 128);
         EXPECT_EQ(h.packNumPerFrame, 1);
         // One packet holds four float arrays of 128 bins: 128 x 4 arrays x 4 bytes = 2048 bytes.
         ASSERT_EQ(f.payload.size(), 128 * 16);
         auto at = [&](int array, int i) { return readF32(f.payload, (array * 128 + i) * 4); };
         EXPECT_FLOAT_EQ(at(0, 0), 37500.f * 0.5f);
         EXPECT_FLOAT_EQ(at(0, 127), 37500.f * 1.5f);
         EXPECT_FLOAT_EQ(at(2, 0), -90.f);
         EXPECT_FLOAT_EQ(at(2, 127), 90.f);
         // Bin values in array 0 must rise; the peaks of arrays 1 and 3 must fall at doaFreq
         // within 1% of 37500 and at doa within 3 degrees.
         int fMax = 0, aMax = 0;
         for (int i = 1; i < 128; ++i) {
             EXPECT_GT(at(0, i), at(0, i - 1));
             if (at(1, i) > at(1, fMax)) fMax = i;
             if (at(3, i) > at(3, aMax)) aMax = i;
         }
         EXPECT_NEAR(at(0, fMax), h.doaFreq, 37500.f * 0.01f);
         EXPECT_NEAR(at(2, aMax), h.doa, 3.f);
         EXPECT_GT(h.doaFregValue, 2.f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Types, SimPacketTypes, testing::ValuesIn(kTypeCases),
                         [](const testing::TestParamInfo<TypeCase>& i) { return std::string(i.param.name); });

// The header fields the fault checks need, one entry per datagram.
struct Packet {
    uint32_t frame;
    int index;
    int count;
    uint8_t width;
};

std::vector<Packet> headersOf(const std::vector<QByteArray>& datagrams)
{
    std::vector<Packet> out;
    for (const QByteArray& d : datagrams) {
        // Every drained datagram is decoded as a header, so these runs must send stream packets
        // only.
        const packageInfo h = packageInfo::decode(d.constData());
        out.push_back({h.frameSerialNum, h.packSerialNum, h.packNumPerFrame, h.dataWidth});
    }
    return out;
}

struct FaultCase {
    const char* name;
    QStringList args;
    std::function<void(const std::vector<Packet>&, int frames)> check;
};

class SimFaults : public testing::TestWithParam<FaultCase> {};

// Eight frames of 24 packets each; the simulator stops by itself after them.
TEST_P(SimFaults, OptionShapesTheStream)
{
    Sink sink;
    // 2000 rows of 64 eight-bit beams at 86 rows a packet give ceil(2000 / 86) = 24 packets a
    // frame; --frames 8 makes the simulator exit after eight frames.
    SimProcess sim(QStringList{"--stream-to", sink.endpoint(), "--beams", "64", "--rows", "2000",
                               "--work-cycle", "0.05", "--range", "30", "--frames", "8"} + GetParam().args);
    ASSERT_TRUE(sim.started());
    // The sink is drained first, while the simulator still runs; 1.5 s of quiet marks the end of
    // the stream.
    const auto packets = headersOf(sink.drain(1500));
    EXPECT_EQ(sim.waitForExit(5000), 0);
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^summary frames=8 ")).hasMatch());
    GetParam().check(packets, 8);
}

const FaultCase kFaultCases[] = {
    {"None", {}, [](const std::vector<Packet>& p, int frames) {
         // All 8 x 24 = 192 packets must arrive, with indexes one apart within each frame.
         ASSERT_EQ(int(p.size()), frames * 24);
         for (std::size_t i = 1; i < p.size(); ++i) {
             if (p[i].frame == p[i - 1].frame) {
                 EXPECT_EQ(p[i].index, p[i - 1].index + 1);
             }
         }
     }},
    {"DropIndex", {"--drop-index", "1"}, [](const std::vector<Packet>& p, int frames) {
         // Dropping index 1 costs each frame one packet: 8 x 23 = 184.
         EXPECT_EQ(int(p.size()), frames * 23);
         for (const Packet& k : p)
             EXPECT_NE(k.index, 1);
     }},
    {"Loss", {"--loss", "0.5"}, [](const std::vector<Packet>& p, int frames) {
         // Half lost must leave between 30% and 70% of 192, so more than 57 and fewer than 134
         // packets.
         EXPECT_GT(int(p.size()), frames * 24 * 3 / 10);
         EXPECT_LT(int(p.size()), frames * 24 * 7 / 10);
     }},
    {"Duplicate", {"--duplicate", "1"}, [](const std::vector<Packet>& p, int frames) {
         ASSERT_EQ(int(p.size()), frames * 48);
         // Each copy directly follows its original, so packets pair up from even positions.
         for (std::size_t i = 0; i + 1 < p.size(); i += 2)
             EXPECT_EQ(p[i].index, p[i + 1].index);
     }},
    {"Reorder", {"--reorder", "1"}, [](const std::vector<Packet>& p, int frames) {
         ASSERT_EQ(int(p.size()), frames * 24);
         int inversions = 0;
         for (std::size_t i = 1; i < p.size(); ++i)
             inversions += p[i].frame == p[i - 1].frame && p[i].index < p[i - 1].index;
         EXPECT_GE(inversions, frames);
     }},
    {"Corrupt", {"--corrupt", "1"}, [](const std::vector<Packet>& p, int frames) {
         ASSERT_EQ(int(p.size()), frames * 24);
         for (const Packet& k : p)
             EXPECT_TRUE(k.width == 4 || k.width == 20) << int(k.width);
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, SimFaults, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// The malformed flood comes first, bounded in count, with every kind of
// damage; then the normal stream follows.
TEST(SimStream, FloodOfMalformedDatagramsPrecedesTheStream)
{
    Sink sink;
    SimProcess sim(QStringList{"--stream-to", sink.endpoint(), "--beams", "64", "--rows", "300", "--work-cycle",
                               "0.05", "--frames", "3", "--flood", "0.5", "--flood-rate", "2000"});
    ASSERT_TRUE(sim.started());
    // 0.5 s at 2000 datagrams a second gives the 1000 flooded datagrams the log reports.
    const std::vector<QByteArray> all = sink.drain(1500);
    EXPECT_EQ(sim.waitForExit(5000), 0);
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^flood ended datagrams=1000$")).hasMatch());
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^summary frames=3 .* flooded=1000$")).hasMatch());

    // Three frames of 64 beams x 300 rows, 86 rows a packet, close the stream.
    constexpr std::size_t kValidPackets = 3 * 4;
    ASSERT_GE(all.size(), kValidPackets);
    // Over-long datagrams may be cut by the receiving socket's 8 KiB read.
    int empty = 0, truncated = 0, overlong = 0, nan = 0, compressed = 0;
    std::set<int> types, widths;
    // Only datagrams before the final 12 are counted as flood; size alone sorts empty, truncated
    // and over-long ones, and only those from header size to kPacketSize are decoded.
    for (std::size_t i = 0; i + kValidPackets < all.size(); ++i) {
        const QByteArray& d = all[i];
        empty += d.isEmpty();
        truncated += !d.isEmpty() && d.size() < int(packageInfo::kSize);
        overlong += d.size() > int(kPacketSize);
        if (d.size() < int(packageInfo::kSize) || d.size() > int(kPacketSize))
            continue;
        const packageInfo h = packageInfo::decode(d.constData());
        types.insert(h.packType);
        widths.insert(h.dataWidth);
        nan += std::isnan(h.maxDist) || std::isinf(h.horAngleReso);
        compressed += h.packType == PacketType::SectorPng || h.packType == PacketType::SectorJpeg;
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(truncated, 0);
    EXPECT_GT(overlong, 0);
    EXPECT_GT(nan, 0);
    EXPECT_GT(compressed, 0);
    EXPECT_GE(types.size(), 8u);
    EXPECT_GE(widths.size(), 12u);

    // The normal frames follow, whole.
    const packageInfo last = packageInfo::decode(all.back().constData());
    // The last datagram is the final packet of a whole frame, its index one less than the packet
    // count.
    EXPECT_EQ(last.packSerialNum + 1, last.packNumPerFrame);
    EXPECT_EQ(last.numPerRow, 64);
}

TEST(SimStream, PauseLeavesAGapInTheStream)
{
    Sink sink;
    SimProcess sim(streamArgs(sink, {"--pause-every", "0.4", "--pause-ms", "400", "--seconds", "1.5"}));
    ASSERT_TRUE(sim.started());
    QElapsedTimer clock;
    clock.start();
    // longest keeps the largest gap between consecutive datagrams; a 400 ms pause must show as at
    // least 300 ms.
    qint64 last = -1, longest = 0;
    int packets = 0;
    // The loop ends after 3 s, or once a second passes with nothing, as after the 1.5 s limit ends
    // the run.
    while (clock.elapsed() < 3000 && sink.socket.waitForReadyRead(1000)) {
        while (sink.socket.hasPendingDatagrams()) {
            sink.socket.receiveDatagram(8192);
            if (last >= 0)
                longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
            ++packets;
        }
    }
    EXPECT_GE(longest, 300);
    EXPECT_GT(packets, 10);
    EXPECT_EQ(sim.waitForExit(3000), 0);
}

// A recording of three two-packet frames, slots zero-padded to kPacketSize bytes.
QByteArray writeRecording(const QString& path)
{
    QByteArray file;
    for (uint32_t frame = 7; frame <= 9; ++frame) {
        for (uint16_t k = 0; k < 2; ++k) {
            packageInfo h;
            h.numPerRow = 100;
            h.rowNumPerPack = 10;
            h.packSerialNum = k;
            h.packNumPerFrame = 2;
            h.frameSerialNum = frame;
            h.workCycle = 0.02f;
            // Each slot is kPacketSize bytes: the header, 100 x 10 = 1000 data bytes of a pattern
            // from the frame and packet numbers, then zero padding.
            QByteArray slot(int(kPacketSize), '\0');
            h.encode(slot.data());
            for (int i = 0; i < 1000; ++i)
                slot[int(packageInfo::kSize) + i] = char(frame * 16 + k + i);
            file += slot;
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    return file;
}

TEST(SimReplay, RecordingIsStreamedPacketForPacket)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("survey.DB");
    const QByteArray file = writeRecording(path);
    Sink sink;
    SimProcess sim({"--replay", path, "--stream-to", sink.endpoint()});
    ASSERT_TRUE(sim.started());
    const auto got = sink.drain(1500);
    ASSERT_EQ(got.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[size_t(i)], file.mid(i * int(kPacketSize), int(packageInfo::kSize) + 1000)) << "packet " << i;
    EXPECT_EQ(sim.waitForExit(3000), 0);
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^replay finished")).hasMatch());
}

TEST(SimReplay, LoopStartsTheRecordingAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loop.DB");
    writeRecording(path);
    Sink sink;
    SimProcess sim({"--replay", path, "--loop", "--frames", "5", "--stream-to", sink.endpoint()});
    ASSERT_TRUE(sim.started());
    const auto packets = headersOf(sink.drain(1500));
    std::vector<uint32_t> frames;
    for (const Packet& p : packets)
        if (p.index == 0)
            frames.push_back(p.frame);
    // With --loop and --frames 5, the three recorded frames 7, 8, 9 are followed by the first two
    // again.
    EXPECT_EQ(frames, (std::vector<uint32_t>{7, 8, 9, 7, 8}));
    EXPECT_EQ(sim.waitForExit(3000), 0);
}

TEST(SimLifecycle, TimeLimitAndBadOptions)
{
    {
        // With no stream and a 0.3 s limit, the run ends by itself after zero frames.
        SimProcess sim({"--seconds", "0.3"});
        ASSERT_TRUE(sim.started());
        EXPECT_EQ(sim.waitForExit(3000), 0);
        EXPECT_TRUE(sim.waitForLine(QRegularExpression("^summary frames=0 ")).hasMatch());
    }
    // Each bad option must end the simulator with code 2: 12 bits, a name over 15 bytes, a target
    // without a port, a mode without its second field.
    for (const QStringList& bad : {QStringList{"--bits", "12"}, QStringList{"--name", "a-name-over-15-bytes"},
                                   QStringList{"--stream-to", "localhost"}, QStringList{"--mode", "450000"}}) {
        QProcess p;
        p.start(SONAR_SIM_PATH, bad);
        ASSERT_TRUE(p.waitForFinished(3000));
        EXPECT_EQ(p.exitCode(), 2) << bad.join(' ').toStdString();
    }
}

} // namespace
