// Reading back a closed video from its boxes: a whole file gives its frame
// count; a file that a failed write left short, long or inconsistent is
// not whole.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include "Mp4Container.h"
#include "VideoFileWriter.h"

namespace {

// A video of `frames` small frames as the writer makes it.
QByteArray writtenVideo(const QString& path, int frames, VideoFileWriter::Codec codec)
{
    VideoFileWriter writer;
    writer.setCodec(codec);
    if (!writer.open(path, 10, QSize(64, 48)))
        return QByteArray();
    for (int i = 0; i < frames; ++i) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(40 * i % 256, 100, 200));
        writer.write(picture);
    }
    if (!writer.finish())
        return QByteArray();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

Mp4Container::Summary readBack(const QByteArray& bytes)
{
    return Mp4Container::readBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

// Offset of the box of this type (its size field), -1 when absent.
qsizetype boxAt(const QByteArray& bytes, const char* type)
{
    const qsizetype at = bytes.indexOf(type);
    return at < 4 ? -1 : at - 4;
}

quint32 be32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

void setBe32(QByteArray& bytes, qsizetype at, quint32 v)
{
    bytes[at] = char(v >> 24);
    bytes[at + 1] = char(v >> 16);
    bytes[at + 2] = char(v >> 8);
    bytes[at + 3] = char(v);
}

} // namespace

TEST(Mp4Container, WholeVideoGivesItsFrameCount)
{
    QTemporaryDir dir;
    for (VideoFileWriter::Codec codec : {VideoFileWriter::Codec::Mpeg4Part2, VideoFileWriter::Codec::H264}) {
        if (!VideoFileWriter::isAvailable(codec))
            continue;
        const QString path = dir.filePath(codec == VideoFileWriter::Codec::H264 ? "h264.mp4" : "mp4v.mp4");
        const QByteArray bytes = writtenVideo(path, 7, codec);
        ASSERT_FALSE(bytes.isEmpty());
        const Mp4Container::Summary fromFile = Mp4Container::read(QFile::encodeName(path).toStdString());
        EXPECT_TRUE(fromFile.whole) << fromFile.problem;
        EXPECT_EQ(fromFile.videoFrames, 7);
        const Mp4Container::Summary fromBytes = readBack(bytes);
        EXPECT_TRUE(fromBytes.whole) << fromBytes.problem;
        EXPECT_EQ(fromBytes.videoFrames, 7);
    }
    const Mp4Container::Summary missing = Mp4Container::read(QFile::encodeName(dir.filePath("none.mp4")).toStdString());
    EXPECT_FALSE(missing.whole);
    EXPECT_FALSE(missing.problem.empty());
}

// What a failed or interrupted write leaves, made from a whole video.
TEST(Mp4Container, DamagedVideosAreNotWhole)
{
    QTemporaryDir dir;
    const QByteArray whole = writtenVideo(dir.filePath("v.mp4"), 9, VideoFileWriter::Codec::Mpeg4Part2);
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_TRUE(readBack(whole).whole);
    const qsizetype moov = boxAt(whole, "moov");
    const qsizetype mdat = boxAt(whole, "mdat");
    const qsizetype stsz = boxAt(whole, "stsz");
    const qsizetype stco = boxAt(whole, "stco");
    ASSERT_GT(moov, mdat); // the movie box is written on close, after the data
    ASSERT_GT(stsz, moov);
    ASSERT_GT(stco, moov);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"not a video", [](QByteArray& b) { b = QByteArray(4000, 'x'); }},
        {"cut in the data", [&](QByteArray& b) { b.truncate(mdat + 100); }},
        {"ends before the movie box", [&](QByteArray& b) { b.truncate(moov); }},
        {"cut in the movie box", [&](QByteArray& b) { b.truncate(moov + (b.size() - moov) / 2); }},
        {"one byte short", [](QByteArray& b) { b.chop(1); }},
        {"one byte more", [](QByteArray& b) { b.append('\0'); }},
        // The data box as written before the close (size 0: to the file's end)
        // with the movie box lost.
        {"data box never closed", [&](QByteArray& b) {
             b.truncate(moov);
             setBe32(b, mdat, 0);
         }},
        {"a frame more than its sizes", [&](QByteArray& b) { setBe32(b, stsz + 16, be32(b, stsz + 16) + 1); }},
        {"a chunk past the data", [&](QByteArray& b) { setBe32(b, stco + 16, quint32(moov)); }},
        {"a chunk before the data", [&](QByteArray& b) { setBe32(b, stco + 16, quint32(mdat)); }},
        {"no video track", [&](QByteArray& b) {
             const qsizetype hdlr = boxAt(b, "hdlr");
             ASSERT_GT(hdlr, moov);
             std::memcpy(b.data() + hdlr + 16, "soun", 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole;
        c.damage(bytes);
        const Mp4Container::Summary s = readBack(bytes);
        EXPECT_FALSE(s.whole);
        EXPECT_FALSE(s.problem.empty());
    }
}
