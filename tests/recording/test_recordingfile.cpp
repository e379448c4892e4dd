// The recording layout: frame index by the run-of-equal-serial rule, trailing
// partial packets, continuation names.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "RecordingSupport.h"

using namespace rectest;

namespace {

std::vector<RecordingFrame> indexOf(const QByteArray& bytes)
{
    RecordingIndex index;
    // Scans bytes held in memory, the reference result that the block-wise file scan must match.
    index.scanBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    return index.frames();
}

} // namespace

TEST(RecordingFile, ContinuationNamesComeFromTheFirstName)
{
    struct Case { const char* first; int index; const char* expected; };
    // The index is inserted as "_N" before the extension, which keeps its case; underscores
    // already in the folder or base name do not change that; a name without an extension gets
    // ".DB".
    const Case cases[] = {
        {"/data/survey.DB", 1, "/data/survey_1.DB"},
        {"/data/survey.DB", 2, "/data/survey_2.DB"},
        {"/data/survey.DB", 10, "/data/survey_10.DB"},
        {"/data/my_dir/run_a.DB", 3, "/data/my_dir/run_a_3.DB"},
        {"survey.db", 1, "survey_1.db"},
        {"survey", 1, "survey_1.DB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingFile::continuationName(c.first, c.index), c.expected) << c.first << " " << c.index;
}

TEST(RecordingFile, HeaderFields)
{
    const QByteArray d = datagram(0x01020304u, 0, 1, kPacket, 0.25f);
    const auto* p = reinterpret_cast<const uint8_t*>(d.constData());
    // Four distinct bytes, so reading the header with the wrong byte order gives a different
    // value.
    EXPECT_EQ(RecordingFile::frameSerialOf(p), 0x01020304u);
    EXPECT_FLOAT_EQ(RecordingFile::workCycleOf(p), 0.25f);
}

TEST(RecordingIndex, EdgeCases)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<uint32_t> packetsPerFrame;
        std::vector<uint32_t> serials;
        uint32_t trailing;
    };
    // Three frames of four packets each, numbered 1, 2, 3 by default.
    const QByteArray three = recording(3, 4);
    // A first frame with serial 0 still counts as a frame of its own.
    QByteArray zeroFirst = recording(1, 2, 0) + recording(2, 3, 1);
    QByteArray allZero = recording(1, 5, 0);
    // Serial 7 comes back after 8, so it starts a third frame rather than joining the first: only
    // a run of equal serials is one frame.
    QByteArray repeatedSerial = recording(1, 2, 7) + recording(1, 1, 8) + recording(1, 3, 7);
    const Case cases[] = {
        {"empty", QByteArray(), {}, {}, 0},
        {"partial packet only", QByteArray(100, 'x'), {}, {}, 100},
        {"three frames of four", three, {4, 4, 4}, {1, 2, 3}, 0},
        {"trailing partial packet", three + QByteArray(1234, '\1'), {4, 4, 4}, {1, 2, 3}, 1234},
        {"first frame serial 0", zeroFirst, {2, 3, 3}, {0, 1, 2}, 0},
        {"all serial 0", allZero, {5}, {0}, 0},
        {"a serial seen again later", repeatedSerial, {2, 1, 3}, {7, 8, 7}, 0},
    };
    for (const Case& c : cases) {
        RecordingIndex index;
        index.scanBytes(reinterpret_cast<const uint8_t*>(c.bytes.constData()), std::size_t(c.bytes.size()));
        ASSERT_EQ(index.frameCount(), c.packetsPerFrame.size()) << c.name;
        // Frames are contiguous from byte 0, so each offset is the sum of the earlier frames'
        // packets times kPacket; for three frames of four that is 0, 4·kPacket and 8·kPacket.
        uint64_t offset = 0;
        for (std::size_t i = 0; i < index.frameCount(); ++i) {
            EXPECT_EQ(index.frames()[i].offset, offset) << c.name << " frame " << i;
            EXPECT_EQ(index.frames()[i].packetCount, c.packetsPerFrame[i]) << c.name << " frame " << i;
            EXPECT_EQ(index.frames()[i].frameSerial, c.serials[i]) << c.name << " frame " << i;
            offset += uint64_t(c.packetsPerFrame[i]) * kPacket;
        }
        // Bytes after the last whole packet are not indexed, but fileSize still counts them.
        EXPECT_EQ(index.trailingBytes(), c.trailing) << c.name;
        EXPECT_EQ(index.fileSize(), uint64_t(c.bytes.size())) << c.name;
    }
}

// The file scan reads in blocks; frames that straddle blocks, and files that
// are not a whole number of blocks, give the same index as the bytes in memory.
TEST(RecordingIndex, FileScanEqualsTheInMemoryScan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::size_t blockPackets = RecordingIndex::kScanBlockBytes / kPacket;
    QByteArray bytes = recording(1, 3, 0);
    // Frame lengths cycle through 1 to blockPackets+5 packets, so some frames are longer than a
    // block and many cross a block edge; frames are added until the data is over three blocks.
    for (uint32_t f = 1; bytes.size() < int(3 * RecordingIndex::kScanBlockBytes); ++f)
        bytes += recording(1, int(1 + (f * 37) % (blockPackets + 5)), f, 0.05f);
    // 77 extra bytes, so the file is not a whole number of packets.
    bytes += QByteArray(77, '\2');
    const QString path = dir.filePath("scan.DB");
    writeFile(path, bytes);

    RecordingIndex index;
    std::string error;
    ASSERT_TRUE(index.scanFile(path.toStdString(), &error)) << error;
    const auto expected = indexOf(bytes);
    ASSERT_EQ(index.frameCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(index.frames()[i].offset, expected[i].offset) << i;
        EXPECT_EQ(index.frames()[i].packetCount, expected[i].packetCount) << i;
        EXPECT_EQ(index.frames()[i].frameSerial, expected[i].frameSerial) << i;
    }
    EXPECT_EQ(index.trailingBytes(), 77u);
    // Only the first frame uses recording's default work cycle and the rest use 0.05, so this
    // shows the value is taken from the first frame.
    EXPECT_FLOAT_EQ(index.firstWorkCycle(), 0.1f);

    // A failed scan returns false, fills in the error, and leaves the index empty even after an
    // earlier scan that succeeded.
    EXPECT_FALSE(index.scanFile(dir.filePath("missing.DB").toStdString(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(index.frameCount(), 0u);
}
