#include <chrono>
#include <ctime>
#include <string>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FakeHead.h"
#include "QtWait.h"
#include "TcpReceiver.h"

namespace {

const QString kOtherInfo = QStringLiteral("接收到的其他信息");

// A connected socket pair: the receiver reads "station", the test writes as the head.
class ReceiverFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds), 0);
        timeval tv{0, 500 * 1000};
        ::setsockopt(m_fds[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        QObject::connect(&receiver, &TcpReceiver::sigTcpRec, &receiver,
                         [this](QByteArray m) { shortResults.push_back(m); });
        QObject::connect(&receiver, &TcpReceiver::sigVersionInfo, &receiver,
                         [this](QString v) { versions.push_back(v); });
        receiver.setSocket(static_cast<TYPE_SOCKET>(m_fds[0]));
        receiver.start();
    }
    void TearDown() override
    {
        receiver.stop();
        closeHead();
        ::close(m_fds[0]);
    }
    void headSends(const std::string& bytes)
    {
        ASSERT_EQ(::send(m_fds[1], bytes.data(), bytes.size(), 0), static_cast<long>(bytes.size()));
        // Each message is one receive on the station's side.
        pumpFor(150);
    }
    void closeHead()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }

    LogCapture log;
    TcpReceiver receiver{QByteArray(), 5007};
    std::vector<QByteArray> shortResults;
    std::vector<QString> versions;
    int m_fds[2] = {-1, -1};
};

} // namespace

TEST_F(ReceiverFixture, FiveBytesAreOneShortResultWithoutLogLine)
{
    headSends(bytesOf({25, 0, 'O', 'K', '\n'}));
    ASSERT_TRUE(waitUntil([&] { return !shortResults.empty(); }, 2000));
    EXPECT_EQ(shortResults.size(), 1u);
    EXPECT_EQ(shortResults[0], QByteArray("\x19\x00OK\n", 5));
    EXPECT_EQ(log.count(kOtherInfo), 0);
}

TEST_F(ReceiverFixture, VersionReplyIsLoggedAndCarriesItsText)
{
    headSends(bytesOf({78, 0}) + std::string("V2.1.0\0tail", 11));
    headSends(bytesOf({78, 0}) + "V3");  // ended by the end of the receive
    ASSERT_TRUE(waitUntil([&] { return versions.size() == 2; }, 2000));
    EXPECT_EQ(versions[0], QStringLiteral("V2.1.0"));
    EXPECT_EQ(versions[1], QStringLiteral("V3"));
    EXPECT_EQ(log.count(kOtherInfo), 2);
    EXPECT_TRUE(shortResults.empty());
}

TEST_F(ReceiverFixture, OtherLengthsAreOnlyLoggedOrIgnored)
{
    headSends(bytesOf({25, 0, 'O', 'K', '\n', 0}));  // six bytes
    headSends(bytesOf({30, 0}));                      // two bytes
    pumpFor(100);
    EXPECT_TRUE(shortResults.empty());
    EXPECT_TRUE(versions.empty());
    EXPECT_EQ(log.count(kOtherInfo), 1);
}

TEST_F(ReceiverFixture, StopWhileWaitingReturnsWithinTheReceiveTimeout)
{
    pumpFor(50);
    const auto t0 = std::chrono::steady_clock::now();
    receiver.stop();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_LT(ms.count(), 800);
    EXPECT_FALSE(receiver.isRunning());
}

TEST_F(ReceiverFixture, ClosedConnectionDoesNotSpin)
{
    closeHead();
    const std::clock_t cpu0 = std::clock();
    pumpFor(600);
    const double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    // The test thread's own event pumping costs little; a spinning loop would take the whole core.
    EXPECT_LT(cpuMs, 100.0);
    const auto t0 = std::chrono::steady_clock::now();
    receiver.stop();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count(),
              800);
}
