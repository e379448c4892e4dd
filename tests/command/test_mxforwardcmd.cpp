/*
 * Drives the command client against a local fake device head over TCP. It checks each command
 * overload's exact frame bytes, which codes each overload refuses, when a reply counts as an
 * acknowledgement, time-outs, connect and bind failures, and how copies share one connection. Most
 * tests build a Connected, which starts the head, connects the client and waits for the head to
 * see the connection before any command is sent. The head records what arrives in chunks and
 * answers through a responder function, so a test chooses the reply and compares the recorded
 * bytes as hex text.
 */
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "FakeHead.h"
#include "MxForwardCMD.h"

using namespace VoDovuzidEVE;
using Clock = std::chrono::steady_clock;

namespace {

// Whole milliseconds elapsed on the steady clock, used to bound time-outs from below and from
// above.
long msSince(Clock::time_point t0)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// Member order matters: head is declared first, so it is built before cmd reads its port, and the
// constructor's responder reaches head before the connect runs. The default responder
// acknowledges, which the RetOk results below rely on.
struct Connected {
    FakeHead head;
    MxForwardCMD cmd{"127.0.0.1", head.port()};
    explicit Connected(FakeHead::Responder r = FakeHead::ackCommands) : head(std::move(r))
    {
        EXPECT_EQ(cmd.connectDevice(), RetOk);
        // Waiting until the head reports one connection means later checks on recorded bytes start
        // from an accepted connection.
        EXPECT_TRUE(head.waitConnections(1, 2000));
    }
};

using Send = std::function<MfCMDRet(MxForwardCMD&)>;

// One table row: a label for the trace, the call to make and the whole frame the head must
// receive.
struct FrameCase {
    const char* name;
    Send send;
    std::string expected;
};

const uint8_t kAddr[4] = {192, 168, 1, 100};

} // namespace

TEST(MxForwardCMD, EveryShapeBuildsItsExactFrameAndIsAcknowledged)
{
    const std::string hdr = "CMD";
    const FrameCase cases[] = {
        {"none 25", [](MxForwardCMD& c) { return c.sendCMD(CompassCalibration); }, hdr + bytesOf({CompassCalibration})},
        {"byte 1", [](MxForwardCMD& c) { return c.sendCMD(SyncMode, uint8_t(7)); }, hdr + bytesOf({SyncMode, 7})},
        {"byte+real any code",
         [](MxForwardCMD& c) { return c.sendCMD(static_cast<MfCMDInfo>(200), uint8_t(3), 1.0f); },
         hdr + bytesOf({200, 3, 0x00, 0x00, 0x80, 0x3F})},
        {"16-bit 112", [](MxForwardCMD& c) { return c.sendCMD(FirN, uint16_t(0x1234)); }, hdr + bytesOf({FirN, 0x34, 0x12})},
        {"32-bit 36", [](MxForwardCMD& c) { return c.sendCMD(DefaultIp, uint32_t(0xC0A80164)); },
         bytesOf({0x43, 0x4D, 0x44, 0x24, 0x64, 0x01, 0xA8, 0xC0})},
        {"real 2", [](MxForwardCMD& c) { return c.sendCMD(WorkCycle, 0.5f); }, hdr + bytesOf({WorkCycle, 0, 0, 0, 0x3F})},
        {"three reals 23", [](MxForwardCMD& c) { return c.sendCMD(AdvancedTvg, 1.0f, 2.0f, -2.0f); },
         hdr + bytesOf({AdvancedTvg, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0xC0})},
        {"u64 28", [](MxForwardCMD& c) { return c.sendCMD(UtcTime, uint64_t(0x0102030405060708ULL)); },
         hdr + bytesOf({UtcTime, 8, 7, 6, 5, 4, 3, 2, 1})},
        {"address+port 0", [](MxForwardCMD& c) { return c.sendCMD(RecvIpPort, kAddr, uint16_t(5008)); },
         bytesOf({0x43, 0x4D, 0x44, 0x00, 0x64, 0x01, 0xA8, 0xC0, 0x90, 0x13})},
        {"AESA byte+byte 86", [](MxForwardCMD& c) { return c.AESAsendCMD(AesaPair86, uint8_t(3), uint8_t(4)); },
         hdr + bytesOf({AesaPair86, 0, 3, 0, 4})},
        {"AESA byte+real 81", [](MxForwardCMD& c) { return c.AESAsendCMD(AesaSetting81, uint8_t(2), 1.0f); },
         hdr + bytesOf({AesaSetting81, 0, 2, 0, 0, 0, 0x80, 0x3F})},
    };
    // One connection serves all rows; clearing the head's record before each send lets each
    // comparison see only that row's frame.
    Connected link;
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        link.head.clear();
        EXPECT_EQ(c.send(link.cmd), RetOk);
        // Waits up to 2 s for a chunk; if none arrives the test ends here instead of comparing an
        // empty record.
        ASSERT_TRUE(link.head.waitChunks(1, 2000));
        EXPECT_EQ(hexOf(link.head.bytes()), hexOf(c.expected));
    }
}

TEST(MxForwardCMD, CodeOutsideItsShapeIsRefusedWithNothingSent)
{
    // Each call pairs a code with an overload not meant for it, and all must come back
    // RetInvalidCommand, while the code 200 row above shows the byte+real form takes any code. The
    // last row checks that AppUpdate is refused by the no-argument form.
    const std::pair<const char*, Send> cases[] = {
        {"byte with 2", [](MxForwardCMD& c) { return c.sendCMD(WorkCycle, uint8_t(1)); }},
        {"none with 1", [](MxForwardCMD& c) { return c.sendCMD(SyncMode); }},
        {"real with 40", [](MxForwardCMD& c) { return c.sendCMD(DetectionThreshold, 1.0f); }},
        {"16-bit with 36", [](MxForwardCMD& c) { return c.sendCMD(DefaultIp, uint16_t(1)); }},
        {"32-bit with 35", [](MxForwardCMD& c) { return c.sendCMD(ShortSetting35, uint32_t(1)); }},
        {"three reals with 2", [](MxForwardCMD& c) { return c.sendCMD(WorkCycle, 1.0f, 2.0f, 3.0f); }},
        {"u64 with 2", [](MxForwardCMD& c) { return c.sendCMD(WorkCycle, uint64_t(1)); }},
        {"address with 36", [](MxForwardCMD& c) { return c.sendCMD(DefaultIp, kAddr, uint16_t(1)); }},
        {"AESA pair with 81", [](MxForwardCMD& c) { return c.AESAsendCMD(AesaSetting81, uint8_t(1), uint8_t(2)); }},
        {"AESA real with 86", [](MxForwardCMD& c) { return c.AESAsendCMD(AesaPair86, uint8_t(1), 1.0f); }},
        {"upload codes", [](MxForwardCMD& c) { return c.sendCMD(AppUpdate); }},
    };
    Connected link;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second(link.cmd), RetInvalidCommand);
    }
    // Heartbeat is refused by the reply-buffer form too.
    char reply[MxForwardCMD::kQueryReplySize];
    EXPECT_EQ(link.cmd.sendCMD(Heartbeat, reply), RetInvalidCommand);
    // The real overload carries code 2.
    EXPECT_EQ(link.cmd.sendCMD(WorkCycle, 0.25f), RetOk);
    // After all the refusals exactly one chunk is recorded and it is this valid frame (0.25f is 00
    // 00 80 3E), which shows none of the refused calls put bytes on the wire.
    ASSERT_TRUE(link.head.waitChunks(1, 2000));
    EXPECT_EQ(link.head.chunks().size(), 1u);
    EXPECT_EQ(hexOf(link.head.bytes()), "43 4D 44 02 00 00 80 3E");
}

TEST(MxForwardCMD, OnlyOkNewlineWithZeroFourthByteIsAnAcknowledgement)
{
    // Each reply the head sends back and the result Heartbeat must give: only exactly "OK\n", or
    // those three bytes plus a zero, count; a different fourth byte, a short reply or other text
    // give RetNotAcknowledged.
    const std::pair<std::string, MfCMDRet> cases[] = {
        {std::string("OK\n", 3), RetOk},
        {std::string("OK\n\0", 4), RetOk},
        {std::string("OK\nX", 4), RetNotAcknowledged},
        {std::string("OK", 2), RetNotAcknowledged},
        {std::string("ERR"), RetNotAcknowledged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexOf(c.first));
        const std::string reply = c.first;
        // A fresh link per case because the responder is fixed when the head is built; the lambda
        // copies the reply so it lives as long as the head.
        Connected link([reply](const std::string&) { return reply; });
        EXPECT_EQ(link.cmd.sendCMD(Heartbeat), c.second);
    }
}

TEST(MxForwardCMD, SilentHeadGivesReceiveFailedAfterTheReceiveTimeout)
{
    // The responder answers with an empty string, so no reply comes and the client waits out its
    // receive time-out.
    Connected link([](const std::string&) { return std::string(); });
    const auto t0 = Clock::now();
    EXPECT_EQ(link.cmd.sendCMD(Heartbeat), RetReceiveFailed);
    const long ms = msSince(t0);
    // 400 ms is the lower bound the test holds the receive time-out to; the 30 s bound only
    // catches a hang.
    EXPECT_GE(ms, 400) << "not before the receive time-out";
    EXPECT_LT(ms, 30000) << "not stuck";
}

TEST(MxForwardCMD, DroppedConnectionFailsReceiveThenSend)
{
    Connected link;
    // Resetting the head drops the connection; the short sleep gives the close time to reach the
    // client's socket before the next send.
    link.head.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const MfCMDRet first = link.cmd.sendCMD(Heartbeat);
    // The first send after the drop may still be taken by the local socket and then fail waiting
    // for the reply, or fail at once, so either result passes; the second send fails at sending.
    EXPECT_TRUE(first == RetSendFailed || first == RetReceiveFailed) << first;
    EXPECT_EQ(link.cmd.sendCMD(Heartbeat), RetSendFailed);
    // A failure does not close the client; the caller decides.
    EXPECT_NE(link.cmd.getCMDSocket(), ~uint64_t(0));
}

TEST(MxForwardCMD, QueryCopiesOneReplyWithoutAcknowledgementCheck)
{
    // 300 bytes counting 0, 1, 2, ... so a copy cut short or shifted shows in the comparison; the
    // block does not start with "OK\n", so RetOk shows the query form skips the acknowledgement
    // check.
    std::string block(300, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i);
    // chunk[3] is the code byte after 'CMD'; only the parameter query gets the block back.
    Connected link([block](const std::string& chunk) { return chunk[3] == ParamQuery ? block : std::string(); });
    char reply[MxForwardCMD::kQueryReplySize] = {};
    EXPECT_EQ(link.cmd.sendCMD(ParamQuery, reply), RetOk);
    EXPECT_EQ(std::string(reply, block.size()), block);
    // A query frame is only the header and the code, 0x40 here, with no argument bytes.
    EXPECT_EQ(hexOf(link.head.bytes()), "43 4D 44 40");

    // With the head silent, a query fails with RetReceiveFailed instead of returning an empty
    // reply.
    link.head.setResponder([](const std::string&) { return std::string(); });
    EXPECT_EQ(link.cmd.sendCMD(VersionQuery, reply), RetReceiveFailed);
}

TEST(MxForwardCMD, NotConnectedSendsNothing)
{
    // A head exists but connectDevice is never called, so every overload must report
    // RetNotConnected without opening a connection.
    FakeHead head;
    MxForwardCMD cmd("127.0.0.1", head.port());
    char reply[MxForwardCMD::kQueryReplySize];
    EXPECT_EQ(cmd.sendCMD(Heartbeat), RetNotConnected);
    EXPECT_EQ(cmd.sendCMD(WorkCycle, uint8_t(1)), RetNotConnected);  // before the code check
    EXPECT_EQ(cmd.sendCMD(WorkCycle, 1.0f), RetNotConnected);
    EXPECT_EQ(cmd.sendCMD(ParamQuery, reply), RetNotConnected);
    EXPECT_EQ(cmd.sendCMD(RecvIpPort, kAddr, uint16_t(1)), RetNotConnected);
    EXPECT_EQ(cmd.AESAsendCMD(AesaPair86, uint8_t(1), uint8_t(1)), RetNotConnected);
    // ~0 is the handle a client without a socket reports, both before connecting and after
    // disconnecting.
    EXPECT_EQ(cmd.getCMDSocket(), ~uint64_t(0));
    EXPECT_EQ(cmd.getVersion(), "3.4");
    // The pause leaves time for any stray connection to be counted before checking that there was
    // none.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(head.connections(), 0);
    EXPECT_TRUE(head.bytes().empty());
}

TEST(MxForwardCMD, ConnectFailures)
{
    {
        SCOPED_TRACE("refused");
        // A port nothing listens on: the connect must fail, and within 30 s.
        MxForwardCMD cmd("127.0.0.1", closedPort());
        const auto t0 = Clock::now();
        EXPECT_EQ(cmd.connectDevice(), RetConnectFailed);
        EXPECT_LT(msSince(t0), 30000) << "not stuck";
    }
    {
        SCOPED_TRACE("no answer within 1 s");
        // The listener gives the connect no answer, so the call must end on the client's own
        // time-out, after at least 900 ms, and leave no socket handle.
        SaturatedListener busy;
        ASSERT_TRUE(busy.ready());
        MxForwardCMD cmd("127.0.0.1", busy.port());
        const auto t0 = Clock::now();
        EXPECT_EQ(cmd.connectDevice(), RetConnectFailed);
        const long ms = msSince(t0);
        EXPECT_GE(ms, 900) << "not before the connect time-out";
        EXPECT_LT(ms, 30000) << "not stuck";
        EXPECT_EQ(cmd.getCMDSocket(), ~uint64_t(0));
    }
    {
        SCOPED_TRACE("local address not on this machine");
        FakeHead head;
        MxForwardCMD cmd("127.0.0.1", head.port());
        // Binding to an address this machine does not have fails before any connection. The client
        // then reports RetSendFailed, not RetNotConnected, and the head saw no connection.
        EXPECT_EQ(cmd.connectDevice("192.0.2.1"), RetConnectFailed);
        EXPECT_EQ(cmd.sendCMD(Heartbeat), RetSendFailed);
        EXPECT_EQ(head.connections(), 0);
    }
    {
        SCOPED_TRACE("device address not an address");
        // A host name is not accepted as the device address; the connect fails.
        MxForwardCMD cmd("sonar", 5007);
        EXPECT_EQ(cmd.connectDevice(), RetConnectFailed);
    }
}

TEST(MxForwardCMD, ConnectBindsToTheLocalAddressAndReconnectClosesTheOldSocket)
{
    FakeHead head;
    MxForwardCMD cmd("127.0.0.1", head.port());
    ASSERT_EQ(cmd.connectDevice("127.0.0.2"), RetOk);
    ASSERT_TRUE(head.waitConnections(1, 2000));
    EXPECT_EQ(head.lastPeerAddress(), "127.0.0.2");

    // A second connect makes a new connection from the new local address; the heartbeat shows the
    // client now talks over it.
    ASSERT_EQ(cmd.connectDevice("127.0.0.1"), RetOk);
    ASSERT_TRUE(head.waitConnections(2, 2000));
    EXPECT_EQ(head.lastPeerAddress(), "127.0.0.1");
    EXPECT_EQ(cmd.sendCMD(Heartbeat), RetOk);

    cmd.disconnectDevice();
    EXPECT_TRUE(head.waitPeerClosed(2000));
    EXPECT_EQ(cmd.getCMDSocket(), ~uint64_t(0));
    // A second disconnect on a closed client changes nothing visible; sending afterwards reports
    // RetNotConnected.
    cmd.disconnectDevice();
    EXPECT_EQ(cmd.sendCMD(Heartbeat), RetNotConnected);
}

TEST(MxForwardCMD, CopiesShareTheConnectionAndNeverUseAClosedHandle)
{
    Connected link;
    {
        // The copy reports the same handle and can send on it, so copying shares the socket
        // instead of opening another.
        MxForwardCMD copy(link.cmd);
        EXPECT_EQ(copy.getCMDSocket(), link.cmd.getCMDSocket());
        EXPECT_EQ(copy.sendCMD(Heartbeat), RetOk);
    }
    // Destroying a copy leaves the connection open.
    EXPECT_EQ(link.cmd.sendCMD(Heartbeat), RetOk);

    MxForwardCMD other("127.0.0.1", 1);
    // Assignment also shares the handle. Disconnecting through other closes the connection for
    // link.cmd too, whose handle reads ~0 afterwards, and the head sees the peer close.
    other = link.cmd;
    other.disconnectDevice();
    EXPECT_EQ(link.cmd.getCMDSocket(), ~uint64_t(0));
    EXPECT_EQ(link.cmd.sendCMD(Heartbeat), RetNotConnected);
    EXPECT_TRUE(link.head.waitPeerClosed(2000));
}
