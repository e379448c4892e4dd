/*
 * Tests how TcpReceiver sorts one receive into a short-result signal, a version signal, a log line
 * or nothing, and how it reads from a socket. sort feeds a byte string straight to handle on a
 * fresh receiver, collecting every emitted signal and counting log lines equal to kOtherInfo.
 * readFrom is tested on a local socket pair.
 */
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FakeHead.h"
#include "LogCapture.h"
#include "Wait.h"
#include "TcpReceiver.h"
#include "MxForwardCMD.h"

namespace {

// The exact log line counted in each case; the version cases log it as well as emitting.
const QString kOtherInfo = QStringLiteral("接收到的其他信息");

struct Sorted {
    std::vector<QByteArray> shortResults;
    std::vector<QString> versions;
    int logged = 0;
};

Sorted sort(const std::string& received)
{
    LogCapture log;
    TcpReceiver receiver;
    Sorted out;
    // Receiver and lambdas live in this thread, so the connections are direct and both vectors are
    // filled by the time handle returns.
    QObject::connect(&receiver, &TcpReceiver::sigTcpRec, [&](QByteArray m) { out.shortResults.push_back(m); });
    QObject::connect(&receiver, &TcpReceiver::sigVersionInfo, [&](QString v) { out.versions.push_back(v); });
    receiver.handle(received.data(), static_cast<long>(received.size()));
    out.logged = log.count(kOtherInfo);
    return out;
}

} // namespace

TEST(TcpReceiver, SortsEachReceiveByLengthAndFirstBytes)
{
    struct Case {
        const char* name;
        std::string received;
        std::vector<QByteArray> shortResults;
        std::vector<QString> versions;
        int logged;
    };
    // Exactly five bytes make a short result, emitted whole. A receive starting with VersionQuery
    // and 0 yields the text after those two bytes, up to a zero byte or the end. Six bytes that
    // begin like a result, and a three-byte "OK\n", are only logged; two bytes are dropped without
    // a log line.
    const Case cases[] = {
        {"five bytes: a short result, no log line", bytesOf({VoDovuzidEVE::CompassCalibration, 0, 'O', 'K', '\n'}), {QByteArray("\x19\x00OK\n", 5)},
         {}, 0},
        {"version ended by a zero byte", bytesOf({VoDovuzidEVE::VersionQuery, 0}) + std::string("V2.1.0\0tail", 11), {}, {"V2.1.0"}, 1},
        {"version ended by the end of the receive", bytesOf({VoDovuzidEVE::VersionQuery, 0}) + "V3", {}, {"V3"}, 1},
        {"six bytes starting like a result: only logged", bytesOf({VoDovuzidEVE::CompassCalibration, 0, 'O', 'K', '\n', 0}), {}, {}, 1},
        {"a late acknowledgement: only logged", "OK\n", {}, {}, 1},
        {"two bytes: ignored", bytesOf({VoDovuzidEVE::PressureZero, 0}), {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sorted s = sort(c.received);
        EXPECT_EQ(s.shortResults, c.shortResults);
        EXPECT_EQ(s.versions, c.versions);
        EXPECT_EQ(s.logged, c.logged);
    }
}

TEST(TcpReceiver, ReadsOneReceiveAndTellsAClosedConnection)
{
    int fds[2];
    // readFrom takes a stream socket handle, so the test reads one end of a Unix socket pair while
    // writing to the other.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    TcpReceiver receiver;
    std::vector<QByteArray> results;
    QObject::connect(&receiver, &TcpReceiver::sigTcpRec, [&](QByteArray m) { results.push_back(m); });

    const std::string result = bytesOf({VoDovuzidEVE::PressureZero, 0, 'O', 'K', '\n'});
    ASSERT_EQ(::send(fds[1], result.data(), result.size(), 0), 5);
    EXPECT_TRUE(receiver.readFrom(static_cast<TYPE_SOCKET>(fds[0])));
    EXPECT_EQ(results, std::vector<QByteArray>{QByteArray("\x1E\x00OK\n", 5)});

    ::close(fds[1]);
    // Once the writing end is closed the read sees end of stream and readFrom returns false.
    EXPECT_FALSE(receiver.readFrom(static_cast<TYPE_SOCKET>(fds[0])));
    ::close(fds[0]);
}
