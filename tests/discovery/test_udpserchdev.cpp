/*
 * Tests the device answer filter of UdpSerchDev and one directed probe over loopback. A table
 * checks which leading bytes mark an answer as coming from a head. A fixture binds a socket that
 * takes the worker's probe and replies to its sender, and the worker reports each accepted answer
 * with two addresses. Answers are padded or cut to kRecordSize before they are reported.
 */
#include <cstring>
#include <memory>

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "UdpSerchDev.h"

TEST(UdpSerchDev, AnswerTagTable)
{
    struct Case { QByteArray answer; bool accepted; };
    // A leading 0xA0 is accepted whatever follows. A leading zero byte needs "Orv" right after it.
    // An empty answer is refused.
    const Case cases[] = {
        {QByteArray("\xA0", 1), true},
        {QByteArray("\xA0garbage", 8), true},
        {QByteArray("\x00OrvS9", 6), true},
        {QByteArray("\x00Orv", 4), true},
        {QByteArray("\x00" "Abc", 4), false},
        {QByteArray("\x00Or", 3), false},
        {QByteArray("\x01Orv", 4), false},
        {QByteArray(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UdpSerchDev::isDeviceAnswer(c.answer.constData(), c.answer.size()), c.accepted) << c.answer.toHex().constData();
}

namespace {

// A directed probe on loopback: a stand-in head waits for the probe and
// answers from its own socket; the worker reports what passed the tag test.
struct ProbeOnLoopback : ::testing::Test {
    QUdpSocket head;
    UdpSerchDev dev;
    std::unique_ptr<QSignalSpy> spy;
    QHostAddress prober;
    quint16 proberPort = 0;

    void SetUp() override
    {
        // The head is bound first, because its port is the one the probe must go to.
        ASSERT_TRUE(head.bind(QHostAddress::LocalHost, 0));
        dev.setProbePort(head.localPort());
        // The spy is created before start, so no report is missed.
        spy = std::make_unique<QSignalSpy>(&dev, &UdpSerchDev::sigDeviceData);
        dev.start();
        dev.rebuildSockets({QStringLiteral("127.0.0.1")});
        dev.sendProbe(true, QStringLiteral("127.0.0.1"));
    }
    void TearDown() override { dev.stop(); }

    QByteArray receiveProbe()
    {
        if (!head.waitForReadyRead(2000))
            return {};
        QByteArray probe(64, '\0');
        // The buffer is cut to the datagram's length, and the sender's address and port are kept
        // so the answers go back to the worker's socket.
        probe.resize(head.readDatagram(probe.data(), probe.size(), &prober, &proberPort));
        return probe;
    }
    void answer(const QByteArray& datagram) { head.writeDatagram(datagram, prober, proberPort); }
};

} // namespace

TEST_F(ProbeOnLoopback, AnsweredAndReportedWithBothAddresses)
{
    // The probe is the text "OrvSearching" with its terminating zero, 13 bytes in all.
    EXPECT_EQ(receiveProbe(), QByteArray("OrvSearching", 13));
    answer(QByteArray("not a head"));
    QByteArray record(1000, '\x11');
    record[0] = char(0xA0);
    std::memcpy(record.data() + 1, "HeadOne\0", 8);
    answer(record);

    // The junk came first, from the same socket: once the record is reported, it was handled.
    ASSERT_TRUE(spy->wait(20000));
    ASSERT_EQ(spy->count(), 1) << "the junk answer is dropped";
    const QByteArray got = spy->at(0).at(0).toByteArray();
    // The 1000-byte answer is cut to kRecordSize.
    EXPECT_EQ(got.size(), UdpSerchDev::kRecordSize) << "a longer answer is cut to the record size";
    EXPECT_EQ(got.left(8), record.left(8));
    EXPECT_EQ(spy->at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(spy->at(0).at(2).toString(), QStringLiteral("127.0.0.1"));
}

TEST_F(ProbeOnLoopback, ShortAnswerIsZeroPadded)
{
    ASSERT_FALSE(receiveProbe().isEmpty());
    answer(QByteArray("\x00OrvShort", 9));
    ASSERT_TRUE(spy->wait(3000));
    const QByteArray got = spy->at(0).at(0).toByteArray();
    ASSERT_EQ(got.size(), UdpSerchDev::kRecordSize);
    EXPECT_EQ(got.left(9), QByteArray("\x00OrvShort", 9));
    // Everything after the 9 received bytes is zero.
    EXPECT_EQ(got.mid(9), QByteArray(UdpSerchDev::kRecordSize - 9, '\0'));
}
