/*
 * Checks that AvoidCollision::fGetTargetMsgs turns a binary target block into text, one
 * "x,y,strength" entry per target, with x and y to two decimals and entries joined by ';'.
 * targetBlock builds each block, and the second test cuts blocks short to show that the decoder
 * reads only targets whose nine bytes all lie within the length it is given, whatever count the
 * block announces.
 */
#include "AvoidCollision.h"

#include <QByteArray>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One target as it is written into a block: two floats followed by a one-byte strength.
struct Target
{
    float x;
    float y;
    quint8 strength;
};

// A target block: unused byte, 16-bit count, then 9 bytes per target.
QByteArray targetBlock(quint16 announced, const std::vector<Target>& targets)
{
    // Three header bytes plus nine per target, so two targets need 21 bytes. The block is
    // zero-filled before the fields are written.
    QByteArray block(3 + 9 * static_cast<qsizetype>(targets.size()), '\0');
    uchar* p = reinterpret_cast<uchar*>(block.data());
    p[0] = 0xEE;
    // The announced count is written as given and is not checked against targets.size(), so the
    // tests can claim more targets than the block holds.
    qToLittleEndian<quint16>(announced, p + 1);
    for (size_t k = 0; k < targets.size(); ++k) {
        quint32 bits;
        // memcpy takes the float's bit pattern without a pointer cast, and the bits are then
        // stored little-endian.
        std::memcpy(&bits, &targets[k].x, sizeof bits);
        // Target k starts at byte 3 + 9k, with x there, y four bytes later and strength at byte 11
        // + 9k. For k = 1 that puts x at 12, y at 16 and strength at 20.
        qToLittleEndian<quint32>(bits, p + 3 + 9 * k);
        std::memcpy(&bits, &targets[k].y, sizeof bits);
        qToLittleEndian<quint32>(bits, p + 7 + 9 * k);
        p[11 + 9 * k] = targets[k].strength;
    }
    return block;
}

} // namespace

TEST(AvoidCollision, DecodesTargetsInBlockOrder)
{
    struct Case
    {
        const char* label;
        QByteArray block;
        const char* text;
    };
    // The two-decimal output rounds, so 99.999 prints as "100.00" and 0.004 prints as "0.00". An
    // empty block yields an empty string.
    const Case cases[] = {
        {"no targets", targetBlock(0, {}), ""},
        {"one target", targetBlock(1, {{1.5f, 10.f, 200}}), "1.50,10.00,200"},
        {"two targets", targetBlock(2, {{-2.25f, 3.f, 0}, {0.004f, 99.999f, 255}}),
         "-2.25,3.00,0;0.00,100.00,255"},
    };
    AvoidCollision decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decoder.fGetTargetMsgs(c.block.constData(), static_cast<std::size_t>(c.block.size())),
                  QString::fromUtf8(c.text));
    }
}

// The count in the block is not trusted: only targets that lie wholly inside
// the available bytes are read.
TEST(AvoidCollision, ShortBlockDecodesOnlyWhatFits)
{
    const QByteArray full = targetBlock(3, {{1.f, 2.f, 3}, {4.f, 5.f, 6}, {7.f, 8.f, 9}});
    struct Case
    {
        const char* label;
        quint16 announced;
        std::size_t available;
        const char* text;
    };
    // The full block is 30 bytes. With 29 bytes the third target lacks its last byte, since it
    // needs bytes 21..29. With 12 bytes, a count of 65535 still yields one target.
    const Case cases[] = {
        {"announces three, two fit", 3, 3 + 9 * 2, "1.00,2.00,3;4.00,5.00,6"},
        {"last target one byte short", 3, 3 + 9 * 3 - 1, "1.00,2.00,3;4.00,5.00,6"},
        {"huge count, one fits", 65535, 3 + 9, "1.00,2.00,3"},
        {"count only", 3, 3, ""},
        {"not even the count", 3, 2, ""},
        {"nothing", 3, 0, ""},
    };
    AvoidCollision decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy of exactly `available` bytes, so a read past them is caught by sanitizers.
        QByteArray block = full.left(static_cast<qsizetype>(c.available));
        // Blocks of fewer than three bytes have no room for the count, so it is left out.
        if (block.size() >= 3)
            qToLittleEndian<quint16>(c.announced, block.data() + 1);
        // The vector holds exactly `available` bytes with nothing after them, whereas a QByteArray
        // keeps a terminating zero beyond its size.
        std::vector<char> exact(block.begin(), block.end());
        EXPECT_EQ(decoder.fGetTargetMsgs(exact.data(), exact.size()), QString::fromUtf8(c.text));
    }
}
