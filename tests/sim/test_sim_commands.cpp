// The simulated head's discovery answer and command channel, driven over
// loopback the way a station would.
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace VoDovuzidEVE;

namespace {

// The three-byte acknowledgement an accepted command gets.
const QByteArray kOk("OK\n", 3);

// Sends one datagram from a fresh ephemeral loopback socket and returns the first reply, up to
// 4096 bytes, or an empty array if nothing comes within waitMs; the reply is read on the same
// socket, so it must go back to the sender's port.
QByteArray probe(quint16 port, const QByteArray& datagram, int waitMs = 1000)
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    s.writeDatagram(datagram, QHostAddress::LocalHost, port);
    if (!s.waitForReadyRead(waitMs))
        return {};
    return s.receiveDatagram(4096).data();
}

// Reads what arrives within waitMs, stopping early once `want` bytes are in.
QByteArray readFor(QTcpSocket& s, int waitMs, int want = 1 << 20)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // Loops until the time is spent or enough bytes are in; each wait gets what is left of waitMs
    // but at least 1 ms, since a negative time-out would make waitForReadyRead wait without limit.
    while (clock.elapsed() < waitMs && got.size() < want) {
        if (s.bytesAvailable() || s.waitForReadyRead(int(std::max<qint64>(1, waitMs - clock.elapsed()))))
            got += s.readAll();
    }
    return got;
}

// A blocking TCP client for the command port; a failed connect is not reported here, so tests that
// care check socket.state().
struct Connection {
    QTcpSocket socket;
    explicit Connection(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(2000);
    }
    // want defaults to 3, the size of kOk, so a plain acknowledgement returns as soon as it is in,
    // while a head that stays silent costs the full waitMs.
    QByteArray exchange(const QByteArray& frame, int waitMs = 1000, int want = 3)
    {
        socket.write(frame);
        socket.waitForBytesWritten(1000);
        return readFor(socket, waitMs, want);
    }
};

TEST(SimDiscovery, ProbeIsAnsweredWithTheDescriptionRecord)
{
    // The record checks line up with these options: byte 28 is 3 for three modes, bytes 30 to 32
    // read 1, 0, 1 with the 0 matching the second mode's trailing :0, byte 33 is 0, and each mode
    // fills a 96-byte slot from offset 128 with its second number 56 bytes in.
    SimProcess sim({"--name", "OrvTest-7", "--mode", "450000:120", "--mode", "900000:40:0",
                    "--mode", "37500:80", "--support-word", "0x00040403", "--base-brightness", "20",
                    "--mode-25d", "--aesa-mode"});
    ASSERT_TRUE(sim.started());

    // Anything but the exact probe goes unanswered.
    EXPECT_TRUE(probe(sim.discoveryPort(), "OrvSearching", 300).isEmpty());
    EXPECT_TRUE(probe(sim.discoveryPort(), "hello", 300).isEmpty());

    // The explicit length keeps the NUL, which the const char* constructor would drop; only this
    // form gets one record of kDeviceRecordSize bytes.
    const QByteArray r = probe(sim.discoveryPort(), QByteArray("OrvSearching\0", 13));
    ASSERT_EQ(r.size(), int(kDeviceRecordSize));
    EXPECT_EQ(uint8_t(r[0]), 0xA0);
    // The name starts at byte 1 and ends with a NUL, so the const char* constructor reads exactly
    // the name.
    EXPECT_EQ(QByteArray(r.constData() + 1), QByteArray("OrvTest-7"));
    // The --support-word value comes back as the 32-bit field at offset 24, and --base-brightness
    // as byte 29.
    EXPECT_EQ(readU32(r, 24), 0x00040403u);
    EXPECT_EQ(uint8_t(r[28]), 3);
    EXPECT_EQ(uint8_t(r[29]), 20);
    EXPECT_EQ(uint8_t(r[30]), 1);
    EXPECT_EQ(uint8_t(r[31]), 0);
    EXPECT_EQ(uint8_t(r[32]), 1);
    EXPECT_EQ(uint8_t(r[33]), 0); // no fourth mode
    EXPECT_EQ(uint8_t(r[38]), 1);
    EXPECT_EQ(uint8_t(r[39]), 1);
    EXPECT_FLOAT_EQ(readF32(r, 128), 450000.f);
    EXPECT_FLOAT_EQ(readF32(r, 128 + 56), 120.f);
    EXPECT_FLOAT_EQ(readF32(r, 128 + 96), 900000.f);
    EXPECT_FLOAT_EQ(readF32(r, 128 + 96 + 56), 40.f);
    EXPECT_FLOAT_EQ(readF32(r, 128 + 2 * 96 + 56), 80.f);
    // Each answered probe is logged with the sender's address, its ephemeral port and the record
    // size.
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^probe from=127\\.0\\.0\\.1:\\d+ answered=" + QString::number(kDeviceRecordSize))).hasMatch());
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimDiscovery, ZeroTagFormCarriesTheOrvName)
{
    // --zero-tag makes the record's first byte 0, while the name still starts at byte 1.
    SimProcess sim({"--zero-tag", "--name", "OrvZero"});
    ASSERT_TRUE(sim.started());
    const QByteArray r = probe(sim.discoveryPort(), QByteArray("OrvSearching\0", 13));
    ASSERT_EQ(r.size(), int(kDeviceRecordSize));
    EXPECT_EQ(uint8_t(r[0]), 0x00);
    EXPECT_EQ(r.mid(1, 3), QByteArray("Orv"));
}

// One frame of every payload shape, each acknowledged with exactly "OK\n"
// and logged as one hex line.
TEST(SimCommands, EveryFrameShapeIsAcknowledgedAndLogged)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    Connection c(sim.commandPort());
    ASSERT_EQ(c.socket.state(), QAbstractSocket::ConnectedState);

    // Payload sizes run 0, 1, 2, 4, 4, 12, 8, 6, 4, 7 and 5 bytes; code 3 has no named constant
    // and is still acknowledged.
    const QByteArray frames[] = {
        cmdFrame(Heartbeat),                                                  // none
        cmdFrame(WindowFunction, QByteArray(1, '\x04')),                      // byte
        cmdFrame(FirN, le16(128)),                                            // 16-bit
        cmdFrame(DefaultIp, QByteArray::fromHex("6401a8c0")),                 // 32-bit
        cmdFrame(MaxRange, f32(40.f)),                                        // real
        cmdFrame(AdvancedTvg, f32(1.f) + f32(2.f) + f32(3.f)),                // three reals
        cmdFrame(UtcTime, le64(1577836800000ull)),                            // unsigned 64-bit
        cmdFrame(RecvIpPort, QByteArray::fromHex("0100007f") + le16(5008)),   // address+port
        cmdFrame(AesaPair86, QByteArray::fromHex("00030007")),                // AESA byte+byte
        cmdFrame(AesaSetting81, QByteArray::fromHex("000200") + f32(1.5f)),   // AESA byte+real
        cmdFrame(MfCMDInfo(3), QByteArray(1, '\x01') + f32(2.5f)),            // unlisted code: byte+real
    };
    // Each frame goes alone and must get exactly kOk before the next one is sent; the frame's hex
    // labels a failure.
    for (const QByteArray& f : frames)
        EXPECT_EQ(c.exchange(f), kOk) << f.toHex().constData();
    // Nothing may follow the eleven acknowledgements.
    EXPECT_TRUE(readFor(c.socket, 200).isEmpty());

    // Each rx line of connection 1 ends with its frame in the form QByteArray::toHex(' ') gives,
    // so the lines are matched to the frames in send order, one per frame.
    const QStringList log = sim.lines();
    QStringList rx;
    for (const QString& l : log)
        if (l.startsWith("rx c=1 "))
            rx << l;
    ASSERT_EQ(rx.size(), int(std::size(frames)));
    for (int i = 0; i < rx.size(); ++i)
        EXPECT_TRUE(rx[i].endsWith(QString::fromLatin1(frames[i].toHex(' ')))) << rx[i].toStdString();
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimCommands, FramesAreSplitByLengthWhateverTheSegments)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    Connection c(sim.commandPort());

    // Two frames in one write, a frame in two writes, stray bytes before a frame.
    EXPECT_EQ(c.exchange(cmdFrame(Heartbeat) + cmdFrame(Brightness, QByteArray(1, 'x')), 1000, 6), kOk + kOk);
    // Only the first 5 bytes go out at first; the head must hold them and reply only when the rest
    // of the frame arrives.
    const QByteArray range = cmdFrame(MaxRange, f32(30.f));
    c.socket.write(range.left(5));
    c.socket.waitForBytesWritten(1000);
    EXPECT_TRUE(readFor(c.socket, 200).isEmpty());
    EXPECT_EQ(c.exchange(range.mid(5)), kOk);
    // The two stray bytes are skipped and logged as a junk line in hex; the frame behind them is
    // still acknowledged.
    EXPECT_EQ(c.exchange(QByteArray("zz") + cmdFrame(Heartbeat)), kOk);
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^junk c=1 t=\\d+ 7a 7a$")).hasMatch());

    // Uploads are read by their length field and not answered; the next
    // command gets its own acknowledgement.
    QByteArray upload = cmdFrame(AppUpdate, le32(8 + 3000)) + QByteArray(3000, '\x5a');
    // want is 4, so any reply beyond the heartbeat's kOk would show.
    EXPECT_EQ(c.exchange(upload + cmdFrame(Heartbeat), 1000, 4), kOk);
    QByteArray rcv = cmdFrame(ReceiverUpdate, le32(8 + 10)) + QByteArray(10, '\x01');
    // A receiver update is also read by its length and left unanswered, so the 400 ms pass with
    // nothing.
    EXPECT_EQ(c.exchange(rcv, 400), QByteArray());
    // Long frames are logged by their first eight bytes and their total size rather than in full.
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^rx c=1 t=\\d+ 43 4d 44 a5 c0 0b 00 00 \\.\\.\\. \\(3008 bytes\\)$")).hasMatch());
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^rx c=1 t=\\d+ 43 4d 44 50 12 00 00 00 \\.\\.\\. \\(18 bytes\\)$")).hasMatch());
    EXPECT_EQ(c.exchange(cmdFrame(Heartbeat)), kOk);
}

TEST(SimCommands, QueriesAndLateResults)
{
    // The delays make the compass and pressure results arrive late, after the immediate
    // acknowledgement.
    SimProcess sim({"--firmware", "FW 9.8.7", "--range", "40", "--compass-delay", "300", "--pressure-delay", "200"});
    ASSERT_TRUE(sim.started());
    Connection c(sim.commandPort());

    // The version reply is 11 bytes: a two-byte prefix, the --firmware text and a NUL.
    EXPECT_EQ(c.exchange(cmdFrame(VersionQuery), 1000, 11), QByteArray("\x4e\x00" "FW 9.8.7\x00", 11));
    const QByteArray block = c.exchange(cmdFrame(ParamQuery), 1000, 100);
    ASSERT_EQ(block.size(), 100);
    EXPECT_FLOAT_EQ(readF32(block, 12), 40.f); // maximum range

    // The clock starts before the calibration command, so the late result must come at least 250
    // ms after it under the 300 ms delay.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(c.exchange(cmdFrame(CompassCalibration)), kOk);
    // The late result is a separate 5-byte message: its own two-byte prefix, then OK\n.
    EXPECT_EQ(readFor(c.socket, 2000, 5), QByteArray("\x19\x00OK\n", 5));
    EXPECT_GE(clock.elapsed(), 250);

    EXPECT_EQ(c.exchange(cmdFrame(PressureZero)), kOk);
    EXPECT_EQ(readFor(c.socket, 2000, 5), QByteArray("\x1e\x00OK\n", 5));
}

TEST(SimCommands, CompassCalibrationCanFail)
{
    SimProcess sim({"--compass-fail", "--compass-delay", "50"});
    ASSERT_TRUE(sim.started());
    Connection c(sim.commandPort());
    // With --compass-fail the command is still acknowledged at once; only the late result changes
    // to its prefix followed by ERR.
    EXPECT_EQ(c.exchange(cmdFrame(CompassCalibration)), kOk);
    EXPECT_EQ(readFor(c.socket, 2000, 5), QByteArray("\x19\x00" "ERR", 5));
}

TEST(SimCommands, RefusedIgnoredAndSilent)
{
    // Below, TxPower gets ERR, Brightness gets no reply, and from the fifth frame on nothing is
    // answered at all.
    SimProcess sim({"--refuse", "16", "--ignore", "24", "--silent-after", "4"});
    ASSERT_TRUE(sim.started());
    Connection c(sim.commandPort());

    EXPECT_EQ(c.exchange(cmdFrame(TxPower, QByteArray(1, '\x00'))), QByteArray("ERR"));
    EXPECT_EQ(c.exchange(cmdFrame(Brightness, QByteArray(1, '\x10')), 700), QByteArray());
    EXPECT_EQ(c.exchange(cmdFrame(Heartbeat)), kOk);
    // This 200 ms gap between two heartbeats shows up in the log time stamps checked below.
    QThread::msleep(200);
    EXPECT_EQ(c.exchange(cmdFrame(Heartbeat)), kOk);
    // From the fifth frame on the head stays silent but keeps the connection.
    EXPECT_EQ(c.exchange(cmdFrame(Heartbeat), 700), QByteArray());
    EXPECT_EQ(c.socket.state(), QAbstractSocket::ConnectedState);

    // Time stamps are milliseconds since the connection was made.
    QList<int> times;
    for (const QString& l : sim.lines()) {
        // All three heartbeats are logged, including the unanswered fifth frame, so silence drops
        // only the reply.
        const auto m = QRegularExpression("^rx c=1 t=(\\d+) 43 4d 44 4d$").match(l);
        if (m.hasMatch())
            times << m.captured(1).toInt();
    }
    ASSERT_EQ(times.size(), 3);
    EXPECT_GE(times[1] - times[0], 190);
    EXPECT_LT(times[0], 5000);
}

TEST(SimCommands, NewConnectionsAreServedSideBySide)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.started());
    // Connections are numbered in accept order, a as c=1 and b as c=2; b is served before a sends
    // anything.
    Connection a(sim.commandPort());
    Connection b(sim.commandPort());
    EXPECT_EQ(b.exchange(cmdFrame(Heartbeat)), kOk);
    EXPECT_EQ(a.exchange(cmdFrame(Heartbeat)), kOk);
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^rx c=2 t=\\d+ 43 4d 44 4d$")).hasMatch());
    // Closing a is logged under c=1 while b stays open.
    a.socket.close();
    EXPECT_TRUE(sim.waitForLine(QRegularExpression("^closed c=1 ")).hasMatch());
}

} // namespace
