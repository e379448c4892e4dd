#include <cstring>

#include <QSignalSpy>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "UdpSerchDev.h"

TEST(UdpSerchDev, AnswerTagTable)
{
    struct Case { QByteArray answer; bool accepted; };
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

// A directed probe on loopback: a stand-in head answers from its own socket,
// and the worker reports the record with both addresses.
TEST(UdpSerchDev, DirectedProbeOnLoopbackIsAnsweredAndReported)
{
    QUdpSocket head;
    ASSERT_TRUE(head.bind(QHostAddress::LocalHost, 0));

    UdpSerchDev dev;
    dev.setProbePort(head.localPort());
    QSignalSpy spy(&dev, &UdpSerchDev::sigDeviceData);
    dev.start();
    dev.rebuildSockets({QStringLiteral("127.0.0.1")});
    dev.sendProbe(true, QStringLiteral("127.0.0.1"));

    ASSERT_TRUE(head.waitForReadyRead(2000));
    QHostAddress prober;
    quint16 proberPort = 0;
    QByteArray probe(64, '\0');
    probe.resize(head.readDatagram(probe.data(), probe.size(), &prober, &proberPort));
    EXPECT_EQ(probe, QByteArray("OrvSearching", 13));

    QByteArray junk("not a head");
    head.writeDatagram(junk, prober, proberPort);
    QByteArray record(1000, '\x11');
    record[0] = char(0xA0);
    std::memcpy(record.data() + 1, "HeadOne\0", 8);
    head.writeDatagram(record, prober, proberPort);

    ASSERT_TRUE(spy.wait(3000));
    dev.stop();
    ASSERT_EQ(spy.count(), 1) << "the junk answer is dropped";
    const QByteArray got = spy.at(0).at(0).toByteArray();
    EXPECT_EQ(got.size(), UdpSerchDev::kRecordSize) << "a longer answer is cut to the record size";
    EXPECT_EQ(got.left(8), record.left(8));
    EXPECT_EQ(spy.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(spy.at(0).at(2).toString(), QStringLiteral("127.0.0.1"));
}

TEST(UdpSerchDev, ShortAnswerIsZeroPadded)
{
    QUdpSocket head;
    ASSERT_TRUE(head.bind(QHostAddress::LocalHost, 0));
    UdpSerchDev dev;
    dev.setProbePort(head.localPort());
    QSignalSpy spy(&dev, &UdpSerchDev::sigDeviceData);
    dev.start();
    dev.rebuildSockets({QStringLiteral("127.0.0.1")});
    dev.sendProbe(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(head.waitForReadyRead(2000));
    QHostAddress prober;
    quint16 proberPort = 0;
    char probe[64];
    head.readDatagram(probe, sizeof(probe), &prober, &proberPort);
    head.writeDatagram(QByteArray("\x00OrvShort", 9), prober, proberPort);
    ASSERT_TRUE(spy.wait(3000));
    const QByteArray got = spy.at(0).at(0).toByteArray();
    ASSERT_EQ(got.size(), UdpSerchDev::kRecordSize);
    EXPECT_EQ(got.left(9), QByteArray("\x00OrvShort", 9));
    EXPECT_EQ(got.mid(9), QByteArray(UdpSerchDev::kRecordSize - 9, '\0'));
}
