/*
 * Drives the image-processing stage end to end through fProcessFrame, using hand-built headers and
 * payloads, and checks the current image, the emitted pixmaps and the captured log lines. Small
 * helpers build raw-sector and compressed-frame headers, fill payloads, and forge PNG bytes with
 * valid checksums, so the decoder sees well-formed chunks that carry hostile sizes. Each test
 * makes its own PipelineFixture and sets options before sending frames, by emitting settings
 * signals or calling setters on its info object, because a frame is processed under whatever
 * settings are then in force. The cases cover frame mixing, playback correction, fan cutting, size
 * refusals, export, avoidance targets and the placeholder image.
 */
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/resource.h>

#include "PipelineSupport.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Runs one frame through the pipeline. The buffer has a little room past the
// frame, as the worker's own frame buffer has.
bool process(Processing& proc, const packageInfo& h, const QByteArray& payload)
{
    // The buffer is zeroed and 16 bytes longer than the payload, but only payload.size() is passed
    // as the length, so a read a few bytes past the frame lands on zeros inside the allocation.
    std::vector<uint8_t> buffer(std::size_t(payload.size()) + 16, 0);
    std::memcpy(buffer.data(), payload.constData(), std::size_t(payload.size()));
    return proc.fProcessFrame(h, buffer.data(), std::size_t(payload.size()));
}

// A raw sector header with one row per packet and one packet per frame row, so a width x height
// payload of one byte per sample is one complete frame; a 4 x 3 frame is 12 bytes.
packageInfo deviceHeader(int width, int height, float angle = 360)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::SectorRaw;
    h.numPerRow = uint16_t(width);
    h.dataHeight = uint32_t(height);
    h.rowNumPerPack = 1;
    h.packNumPerFrame = uint16_t(height);
    h.horAngleReso = angle;
    h.maxDist = 30;
    return h;
}

QByteArray filled(int n, char value) { return QByteArray(n, value); }

// The two sizes differ when data follows the picture: dataHeight holds the encoded picture's
// length and numPerRow the whole frame's, as AvoidanceTargetsFollowTheImage relies on when it
// appends a target block after the PNG.
packageInfo compressedHeader(uint8_t type, int fileBytes, int frameBytes, float angle = 360)
{
    packageInfo h;
    h.packType = type;
    h.numPerRow = uint16_t(frameBytes);
    h.rowNumPerPack = 1;
    h.packNumPerFrame = 1;
    h.dataHeight = uint32_t(fileBytes);
    h.horAngleReso = angle;
    h.maxDist = 30;
    return h;
}

// Reads the palette index rather than a colour, so expectations are raw grey levels on the
// Indexed8 images.
int pixel(const QImage& img, int x, int y) { return img.pixelIndex(x, y); }

// PNG's CRC-32 of a chunk's type and data.
quint32 pngCrc(const QByteArray& typeAndData)
{
    // The reflected CRC-32 that PNG uses: start from all ones, feed each byte low bit first with
    // polynomial 0xedb88320, and invert at the end.
    quint32 crc = 0xffffffffu;
    for (char c : typeAndData) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for odd values, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores chunk lengths and CRCs; 13 becomes the bytes 00 00 00
// 0D.
QByteArray bigEndian32(quint32 v)
{
    QByteArray b;
    for (int i = 3; i >= 0; --i)
        b.append(char(v >> (8 * i)));
    return b;
}

// With the default mix count of two, each shown pixel is the truncated mean of the current and
// previous frame, and the first frame's partner is zero: 100 shows 50, then (100+100)/2 = 100,
// (100+20)/2 = 60, (20+40)/2 = 30.
TEST(ImagePipeline, MixesTheLastFramesOfOneType)
{
    PipelineFixture f;
    const packageInfo h = deviceHeader(4, 3);
    const struct {
        char value;
        int shown;
    } frames[] = {{100, 50}, {100, 100}, {20, 60}, {40, 30}};
    for (const auto& fr : frames) {
        ASSERT_TRUE(process(f.proc, h, filled(12, fr.value)));
        EXPECT_EQ(pixel(f.proc.currentImage(), 1, 1), fr.shown) << int(fr.value);
    }

    // At a count of one the raw value shows unmixed, and one stored buffer is dropped, which the
    // log line records.
    emit f.info.sigMixImgPixCount(1);
    LogCapture log;
    ASSERT_TRUE(process(f.proc, h, filled(12, 20)));
    EXPECT_EQ(pixel(f.proc.currentImage(), 1, 1), 20);
    EXPECT_TRUE(log.contains(QStringLiteral("删除容器数据 1")));
}

// Means divide by the count and truncate: for three, 100/3 = 33, 200/3 = 66, 220/3 = 73, then
// (100+20+40)/3 = 53; for four, the fifth frame pushes the first 100 out, so (100+20+40+10)/4 =
// 42.
TEST(ImagePipeline, MixesThreeAndFourFramesWithTruncatedMeans)
{
    const struct {
        int count;
        std::vector<char> values;
        std::vector<int> shown;
    } cases[] = {
        {3, {100, 100, 20, 40}, {33, 66, 73, 53}},
        {4, {100, 100, 20, 40, 10}, {25, 50, 55, 65, 42}},
    };
    for (const auto& c : cases) {
        PipelineFixture f;
        emit f.info.sigMixImgPixCount(c.count);
        const packageInfo h = deviceHeader(40, 3);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            ASSERT_TRUE(process(f.proc, h, filled(120, c.values[i])));
            EXPECT_EQ(pixel(f.proc.currentImage(), 37, 2), c.shown[i]) << "count " << c.count << " frame " << i;
        }
    }
}

// Zero and negative counts are logged and ignored, so a first frame of 100 still shows 50, the
// two-frame mean with a zero partner.
TEST(ImagePipeline, NonPositiveMixCountIsRefusedAndKept)
{
    for (int n : {0, -3}) {
        PipelineFixture f;
        LogCapture log;
        emit f.info.sigMixImgPixCount(n);
        EXPECT_TRUE(log.contains(QStringLiteral("混合图片至少需要混合一张，即显示原图")));
        ASSERT_TRUE(process(f.proc, deviceHeader(4, 3), filled(12, 100)));
        EXPECT_EQ(pixel(f.proc.currentImage(), 0, 0), 50) << "count 2 still in force after " << n;
    }
}

TEST(ImagePipeline, TypeSwitchRebuildsTheMixList)
{
    PipelineFixture f;
    ASSERT_TRUE(process(f.proc, deviceHeader(4, 3), filled(12, 100)));
    ASSERT_TRUE(process(f.proc, deviceHeader(4, 3), filled(12, 100)));
    // Two equal raw frames average to 100.
    ASSERT_EQ(pixel(f.proc.currentImage(), 0, 0), 100);

    LogCapture log;
    const QByteArray png = encodeImage(greyImage(4, 3, 100), "PNG");
    // A compressed frame of another packet type empties the mix list and builds a new two-entry
    // one, so the old frames no longer take part.
    ASSERT_TRUE(process(f.proc, compressedHeader(4, png.size(), png.size()), png));
    EXPECT_EQ(log.occurrences(QStringLiteral("清空容器")), 3); // once, then once per released buffer
    EXPECT_TRUE(log.contains(QStringLiteral("增加容器数据 2")));
    EXPECT_EQ(pixel(f.proc.currentImage(), 0, 0), 50); // fresh list: the partner buffer is zero
}

// One playback-correction case: whether frames come from a file, the gamma and brightness offsets
// as the settings signals carry them, the header's gamma, and one input sample with its expected
// output.
struct CorrectionCase {
    const char* name;
    bool reading;
    const char* gammaOffset;
    int brightnessOffset;
    float headerGamma;
    int in;
    int out;
};

class PlaybackCorrection : public testing::TestWithParam<CorrectionCase> {};

// A mix count of one removes averaging, so the output shows only the correction; the second sample
// is zero and must stay zero.
TEST_P(PlaybackCorrection, AppliesOnlyDuringPlayback)
{
    const CorrectionCase& c = GetParam();
    PipelineFixture f;
    emit f.info.sigMixImgPixCount(1);
    f.info.setIsReadingFile(c.reading);
    emit f.info.sigGammaOffset(QString::fromLatin1(c.gammaOffset));
    emit f.info.sigBrightnessOffset(c.brightnessOffset);
    packageInfo h = deviceHeader(2, 1);
    h.gamma = c.headerGamma;
    QByteArray frame(2, 0);
    frame[0] = char(c.in);
    ASSERT_TRUE(process(f.proc, h, frame));
    EXPECT_EQ(pixel(f.proc.currentImage(), 0, 0), c.out);
    EXPECT_EQ(pixel(f.proc.currentImage(), 1, 0), 0) << "zero stays zero";
}

// Brightness -2 halves and rounds up (101 gives 51), +3 is capped at 255, a gamma offset not above
// zero is replaced by a hundredth, which maps 128 to 254, and live frames keep their values even
// with both offsets set.
INSTANTIATE_TEST_SUITE_P(
    ImagePipeline, PlaybackCorrection,
    testing::Values(CorrectionCase{"Gamma", true, "0.2", 0, 1.0f, 128, 112},
                    CorrectionCase{"BrightnessHalves", true, "0", -2, 0.f, 100, 50},
                    CorrectionCase{"BrightnessFractionGoesUp", true, "0", -2, 0.f, 101, 51},
                    CorrectionCase{"BrightnessCapped", true, "0", 3, 0.f, 100, 255},
                    CorrectionCase{"GammaNotAboveZeroUsesHundredth", true, "-5", 0, 1.0f, 128, 254},
                    CorrectionCase{"LiveFramesUnchanged", false, "0.2", -2, 1.0f, 100, 100}),
    [](const testing::TestParamInfo<CorrectionCase>& i) { return i.param.name; });

// Each raw beam frame is cut to the strip its fan's chord spans; 0.75 degrees times 120 beams is a
// 90-degree opening, so it gives the same 687 x 486 as the 90 case, while a full circle keeps the
// 968 square.
TEST(ImagePipeline, BeamFramesAreCutToTheChordStrip)
{
    const struct {
        float angle;
        uint16_t beams;
        int width;
        int height;
    } cases[] = {{90, 64, 687, 486}, {0.75f, 120, 687, 486}, {360, 64, 968, 968}};
    for (const auto& c : cases) {
        PipelineFixture f;
        packageInfo h;
        h.packType = VoDovuzidEVE::PacketType::BeamData;
        h.numPerRow = c.beams;
        h.dataHeight = 50;
        h.rowNumPerPack = 1;
        h.packNumPerFrame = 50;
        h.maxDist = 25;
        h.distReso = 0.5f;
        h.horAngleReso = c.angle;
        // Every sample is 200, so the strip has content; the indexed format and 256-entry palette
        // show that the display conversion ran.
        ASSERT_TRUE(process(f.proc, h, filled(50 * c.beams, char(200))));
        const QImage img = f.proc.currentImage();
        EXPECT_EQ(img.size(), QSize(c.width, c.height)) << c.angle;
        EXPECT_EQ(img.format(), QImage::Format_Indexed8);
        EXPECT_EQ(img.colorCount(), 256) << "palette installed";
    }
}

// A head that reports its beam spacing (below 3 degrees) is shown exactly as
// one that reports the whole opening: the strip, the fan mask, the scale and
// its labels, the full circle, and the sonar's place on the display.
TEST(ImagePipeline, PerBeamAngleIsShownAsTheWholeOpening)
{
    const struct {
        float perBeam;
        float whole;
    } cases[] = {{0.5f, 128}, {1.40625f, 360}};
    for (const auto& c : cases) {
        // Renders one frame at the given angle in a fresh fixture and returns the image, the last
        // pixmap and the display origin for comparison.
        auto show = [&](float angle, QImage& image, QImage& shown, double& originY) {
            PipelineFixture f;
            packageInfo h;
            h.packType = VoDovuzidEVE::PacketType::BeamData;
            h.numPerRow = 256;
            h.dataHeight = 50;
            h.maxDist = 25;
            h.distReso = 0.5f;
            h.horAngleReso = angle;
            QByteArray samples(50 * 256, '\0');
            for (int i = 0; i < samples.size(); ++i)
                samples[i] = char(60 + (i * 37) % 190);
            ASSERT_TRUE(process(f.proc, h, samples)) << angle;
            image = f.proc.currentImage();
            shown = f.lastPixmap;
            originY = f.info.sonarInScreenOriginY();
        };
        QImage perBeamImage, perBeamShown, wholeImage, wholeShown;
        double perBeamOrigin = 0, wholeOrigin = 0;
        show(c.perBeam, perBeamImage, perBeamShown, perBeamOrigin);
        show(c.whole, wholeImage, wholeShown, wholeOrigin);
        ASSERT_FALSE(wholeImage.isNull());
        EXPECT_TRUE(perBeamImage == wholeImage) << c.whole;
        EXPECT_TRUE(perBeamShown == wholeShown) << c.whole;
        EXPECT_EQ(perBeamOrigin, wholeOrigin) << c.whole;
    }
}

// At 180 degrees the chord (972 pixels) is wider than the 968-pixel sector:
// the columns beyond it read as 0.
TEST(ImagePipeline, StripWiderThanTheSectorReadsZerosOutside)
{
    PipelineFixture f;
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.numPerRow = 64;
    h.dataHeight = 60;
    h.maxDist = 25;
    h.distReso = 0.5f;
    h.horAngleReso = 180;
    ASSERT_TRUE(process(f.proc, h, filled(60 * 64, char(200))));
    const QImage img = f.proc.currentImage();
    ASSERT_EQ(img.size(), QSize(972, 486));
    // The 968-pixel sector is centred in the 972-pixel strip with 2 columns on each side, so
    // sector column 0 is strip column 2, while columns 0 and 971 lie outside it.
    EXPECT_GT(pixel(img, 2, 45), 0) << "sector column 0, inside the fan";
    EXPECT_EQ(pixel(img, 0, 45), 0);
    EXPECT_EQ(pixel(img, 971, 45), 0);
}

TEST(ImagePipeline, BeamFrameClaimingMoreRowsThanArrivedIsRefused)
{
    PipelineFixture f;
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.numPerRow = 64;
    h.dataHeight = 500; // only 50 rows in the frame
    h.maxDist = 25;
    h.distReso = 0.05f;
    h.horAngleReso = 90;
    // dataHeight claims 500 rows of 64 beams but only 3200 bytes arrive, so the frame fails before
    // anything reaches the display.
    EXPECT_FALSE(process(f.proc, h, filled(50 * 64, 1)));
    EXPECT_TRUE(f.shown.isEmpty());
}

TEST(ImagePipeline, UndecodablePngChangesNothingAndLogsNothing)
{
    PipelineFixture f;
    const QByteArray png = encodeImage(greyImage(30, 20, 77), "PNG");
    // A valid PNG first sets the current image and the display count, so the test can show that
    // the refused frame changes neither.
    ASSERT_TRUE(process(f.proc, compressedHeader(3, png.size(), png.size()), png));
    const QImage before = f.proc.currentImage();
    const int shown = f.shown.size();

    LogCapture log;
    const QByteArray junk = filled(300, 0x5a);
    EXPECT_FALSE(process(f.proc, compressedHeader(3, junk.size(), junk.size()), junk));
    // Even undecodable bytes must leave the log capture empty.
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join('\n').toStdString();
    EXPECT_EQ(f.shown.size(), shown);
    EXPECT_EQ(f.proc.currentImage(), before);
}

// A compressed frame is decoded only as what a head sends, PNG or JPEG: the
// other image formats Qt knows (SVG among them, which renders at any size it
// declares) never parse outside data. And a file whose header declares more
// pixels than the buffer holds is refused before its picture is allocated.
TEST(ImagePipeline, CompressedFramesDecodeOnlyPngAndJpegOfAFittingSize)
{
    PipelineFixture f;
    ASSERT_TRUE(process(f.proc, deviceHeader(4, 3), filled(12, 100)));
    const QImage before = f.proc.currentImage();
    LogCapture log;

    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                           "<rect width='40' height='30' fill='white'/></svg>";
    EXPECT_FALSE(process(f.proc, compressedHeader(4, svg.size(), svg.size()), svg));
    EXPECT_EQ(f.proc.currentImage(), before);

    // The PNG signature, a header chunk for 30000 x 30000 grey pixels, and a
    // data chunk.
    QByteArray png = encodeImage(greyImage(8, 8, 10), "PNG").left(33);
    // Writes v big-endian at a byte offset in the forged file.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    // The first 33 bytes are the 8-byte signature and the 25-byte header chunk: width at offset
    // 16, height at 20, and at 29 the CRC over the chunk's type and data, bytes 12 to 28.
    put32(16, 30000);
    put32(20, 30000);
    put32(29, pngCrc(png.mid(12, 17)));
    // Appends a chunk length and type, then 16 data bytes and 4 CRC bytes, all zero.
    png += QByteArray::fromHex("0000001049444154") + QByteArray(16 + 4, '\0');
    // Both compressed types refuse the oversized header with the same log line, which is why it is
    // counted twice.
    for (uint8_t type : {3, 4}) {
        EXPECT_FALSE(process(f.proc, compressedHeader(type, png.size(), png.size()), png));
        EXPECT_EQ(f.proc.currentImage(), before);
    }
    EXPECT_EQ(log.occurrences(QStringLiteral("解码图像超出缓冲区，不显示： 30000 x 30000")), 2);

    const QByteArray jpeg = encodeImage(greyImage(40, 30, 90), "JPEG");
    EXPECT_TRUE(process(f.proc, compressedHeader(4, jpeg.size(), jpeg.size()), jpeg));
    const QByteArray pngInJpegFrame = encodeImage(greyImage(40, 30, 90), "PNG");
    // Type 4 accepts a PNG as well as a JPEG.
    EXPECT_TRUE(process(f.proc, compressedHeader(4, pngInJpegFrame.size(), pngInJpegFrame.size()), pngInJpegFrame));
}

// A PNG chunk whose length runs past the frame ends the file before the
// decoder sees it (libpng would allocate what a lying length claims: 2 GB for
// a text chunk in a 344-byte frame, found by fuzzing); the chunks a picture
// does not need are never parsed, and the picture is the same. Counted in
// page faults, which a 2 GB buffer takes when it is written.
TEST(ImagePipeline, PngChunksMustFitTheFrame)
{
    // Builds a chunk whose length can lie: declared is written as given, while the CRC covers the
    // real type and data, so the checksum still matches.
    auto chunk = [](const char* type, const QByteArray& data, quint32 declared) {
        return bigEndian32(declared) + QByteArray(type) + data + bigEndian32(pngCrc(QByteArray(type) + data));
    };
    const QByteArray png = encodeImage(greyImage(40, 30, 90), "PNG");
    // The last 12 bytes are the end chunk, as the assertion checks; the body is everything before
    // it, so extra chunks can be spliced in ahead of the end.
    const QByteArray iend = png.right(12);
    ASSERT_TRUE(iend.startsWith(QByteArray::fromHex("0000000049454e44")));
    const QByteArray body = png.left(png.size() - 12);
    // The explicit length of 13 keeps the embedded zero byte between keyword and text.
    const QByteArray text("Comment\0sonar", 13);
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"plain", png},
        {"with a text chunk", body + chunk("tEXt", text, 13) + iend},
        {"with a text chunk claiming 1.9 GB", body + chunk("tEXt", text, 0x75050000) + iend},
        {"without its end chunk", body},
    };
    for (const auto& c : cases) {
        PipelineFixture f;
        emit f.info.sigMixImgPixCount(1);
        // The worker's buffers are made with its first frame: not counted.
        ASSERT_TRUE(process(f.proc, compressedHeader(3, png.size(), png.size()), png));
        // Minor page faults of this thread, taken around the one frame under test; staying under
        // 20000 shows no huge buffer was written.
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        ASSERT_TRUE(process(f.proc, compressedHeader(3, c.file.size(), c.file.size()), c.file)) << c.name;
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        // Every variant, including the one without its end chunk, must still yield the 40 x 30
        // picture of grey 90.
        EXPECT_EQ(f.proc.currentImage().size(), QSize(40, 30)) << c.name;
        EXPECT_EQ(pixel(f.proc.currentImage(), 5, 5), 90) << c.name;
        EXPECT_LT(after.ru_minflt - before.ru_minflt, 20000) << c.name;
    }
}

// The strip a head-formed picture is cut to is as wide as the fan's chord,
// whatever the picture's width: a tall, narrow picture (48 x 16160 pixels,
// found by fuzzing) would become a 28000-pixel-wide strip and several
// gigabytes of display copies. Such a frame is refused.
TEST(ImagePipeline, StripsFarWiderThanThePictureAreRefused)
{
    PipelineFixture f;
    const QImage before = f.proc.currentImage();
    LogCapture log;
    const QByteArray jpeg = encodeImage(greyImage(48, 16160, 90), "JPEG");
    // A 48 x 16160 picture at 120 degrees is refused, and the raw 16 x 40000 device frame is
    // refused the same way.
    EXPECT_FALSE(process(f.proc, compressedHeader(4, jpeg.size(), jpeg.size(), 120), jpeg));
    EXPECT_FALSE(process(f.proc, deviceHeader(16, 40000, 120), filled(16 * 40000, 5)));
    // No beams and four billion rows: no pixels to check against the buffer,
    // and a chord past any image's width (a flood of random headers).
    packageInfo endless = deviceHeader(16, 1, 120);
    endless.numPerRow = 0;
    endless.dataHeight = 0xffffffffu;
    EXPECT_FALSE(process(f.proc, endless, filled(16, 5)));
    EXPECT_EQ(f.proc.currentImage(), before);
    EXPECT_EQ(log.occurrences(QStringLiteral("裁剪后的图像过大，不显示")), 3);
    // An opening angle that is no number has no fan to cut.
    for (float angle : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(process(f.proc, deviceHeader(16, 10, angle), filled(160, 5)));
        packageInfo beams = deviceHeader(16, 10, angle);
        beams.packType = VoDovuzidEVE::PacketType::BeamData;
        beams.maxDist = 10;
        beams.distReso = 1;
        EXPECT_FALSE(process(f.proc, beams, filled(160, 5)));
    }
    EXPECT_EQ(f.proc.currentImage(), before);
    EXPECT_EQ(log.occurrences(QStringLiteral("开角无效，不显示")), 4);
    // An ordinary fan picture is cut as before.
    const QByteArray fan = encodeImage(greyImage(700, 400, 90), "JPEG");
    EXPECT_TRUE(process(f.proc, compressedHeader(4, fan.size(), fan.size(), 120), fan));
    // A 700 x 400 picture at 120 degrees is cut to a 692-pixel strip and keeps its height.
    EXPECT_EQ(f.proc.currentImage().size(), QSize(692, 400));
}

TEST(ImagePipeline, ImagesBeyondTheDecodedBufferAreRefused)
{
    PipelineFixture f;
    ASSERT_TRUE(process(f.proc, deviceHeader(4, 3), filled(12, 100)));
    const QImage before = f.proc.currentImage();

    LogCapture log;
    // The decoded 1300 x 1000 PNG and the 1281 x 1000 device frame each exceed their buffer and
    // log separate lines, and the image from the first frame stays.
    const QByteArray png = encodeImage(greyImage(1300, 1000, 10), "PNG");
    EXPECT_FALSE(process(f.proc, compressedHeader(3, png.size(), png.size()), png));
    EXPECT_TRUE(log.contains(QStringLiteral("解码图像超出缓冲区")));
    EXPECT_FALSE(process(f.proc, deviceHeader(1281, 1000), filled(1281 * 1000, 1)));
    EXPECT_TRUE(log.contains(QStringLiteral("设备图像超出缓冲区")));
    EXPECT_EQ(f.proc.currentImage(), before);
}

TEST(ImagePipeline, DeviceImageIsConvertedAndCut)
{
    PipelineFixture f;
    emit f.info.sigMixImgPixCount(1);
    // 16-bit samples are shown divided by 256.
    packageInfo h = deviceHeader(200, 100, 60);
    h.dataWidth = 1;
    // Two bytes per sample, low byte first.
    QByteArray frame(200 * 100 * 2, 0);
    for (int i = 0; i < 200 * 100; ++i) {
        frame[2 * i] = char(0x34);
        frame[2 * i + 1] = char(0x12); // 0x1234 / 256 = 18
    }
    ASSERT_TRUE(process(f.proc, h, frame));
    const QImage img = f.proc.currentImage();
    // Chord of a 60-degree fan of radius 100 is 100 pixels.
    EXPECT_EQ(img.size(), QSize(100, 100));
    EXPECT_EQ(pixel(img, 50, 50), 0x12);
}

TEST(ImagePipeline, ExportsFramesByNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    // Exports go to outImage under the current directory, so the test runs in a temporary
    // directory and restores the previous one afterwards.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        PipelineFixture f;
        packageInfo h = deviceHeader(8, 8);
        // DBToImage is set before each frame: (1, true) saves JPEG, (0, true) PNG and false
        // nothing, each file named by frameSerialNum.
        f.proc.DBToImage(1, true);
        h.frameSerialNum = 42;
        ASSERT_TRUE(process(f.proc, h, filled(64, 100)));
        f.proc.DBToImage(0, true);
        h.frameSerialNum = 43;
        ASSERT_TRUE(process(f.proc, h, filled(64, 100)));
        f.proc.DBToImage(0, false);
        h.frameSerialNum = 44;
        ASSERT_TRUE(process(f.proc, h, filled(64, 100)));
    }
    EXPECT_EQ(QImageReader(QStringLiteral("outImage/42.jpg")).format(), QByteArray("jpeg"));
    EXPECT_EQ(QImageReader(QStringLiteral("outImage/43.png")).format(), QByteArray("png"));
    // Only two files, because frame 44 was not exported.
    EXPECT_EQ(QDir(QStringLiteral("outImage")).entryList(QDir::Files).size(), 2);
    QDir::setCurrent(previous);
}

// Block layout: a zero byte, the announced count as 16-bit little-endian, then per target two
// native floats (x, y) and one byte, 9 bytes each; x grows by 1 per target.
QByteArray targetBlock(uint16_t announced, int written)
{
    QByteArray block(3, 0);
    block[1] = char(announced & 0xff);
    block[2] = char(announced >> 8);
    for (int k = 0; k < written; ++k) {
        const float xy[2] = {1.5f + k, 10.f};
        block.append(reinterpret_cast<const char*>(xy), sizeof xy);
        block.append(char(200));
    }
    return block;
}

TEST(ImagePipeline, AvoidanceTargetsFollowTheImage)
{
    PipelineFixture f;
    QStringList msgs;
    QObject::connect(&f.info, &InformationCenter::sigUpdateAvoidCollisionMsgs,
                     [&](const QString& m) { msgs.append(m); });
    const QByteArray png = encodeImage(greyImage(30, 20, 77), "PNG");
    const QByteArray frame = png + targetBlock(1, 1);
    // dataHeight is the PNG length and numPerRow the whole frame, so the decoder stops at the
    // picture and the rest is read as targets.
    const packageInfo h = compressedHeader(3, png.size(), frame.size());

    ASSERT_TRUE(process(f.proc, h, frame));
    EXPECT_TRUE(msgs.isEmpty()) << "off by default";

    // With avoidance on, this frame and the next each send one message; the cut block announces
    // two targets but holds one, so only one is reported.
    f.info.setIsAvoidCollision(true);
    ASSERT_TRUE(process(f.proc, h, frame));
    // A block that announces two targets but ends with the frame after one.
    const QByteArray cut = png + targetBlock(2, 1);
    ASSERT_TRUE(process(f.proc, compressedHeader(3, png.size(), cut.size()), cut));
    // Each message gives x and y to two decimals, then the byte value.
    EXPECT_EQ(msgs, (QStringList{QStringLiteral("1.50,10.00,200"), QStringLiteral("1.50,10.00,200")}));
    // The frame info afterwards carries the decoded 30 x 20 size, not the byte counts from the
    // header.
    EXPECT_EQ(f.proc.currentFrameInfo().numPerRow, 30);
    EXPECT_EQ(f.proc.currentFrameInfo().dataHeight, 20u);
}

TEST(ImagePipeline, PlaceholderShowsAnEmptySixtyDegreeFan)
{
    PipelineFixture f;
    QList<packageInfo> headers;
    QObject::connect(&f.proc, &Processing::sig_packageInfo, [&](const packageInfo& h) { headers.append(h); });
    // The placeholder publishes one header for a 60-degree fan of maxDist 90, fills a 640 x 512
    // image with the background colour, and shows an 800 x 600 pixmap whose sonar origin is
    // centred at x = 400.
    emit f.proc.sigShowInitImg();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0].horAngleReso, 60.f);
    EXPECT_EQ(headers[0].maxDist, 90.f);
    EXPECT_EQ(f.proc.currentImage().size(), QSize(640, 512));
    EXPECT_EQ(f.proc.currentImage().pixelColor(5, 5), QColor::fromRgba(StationConstants::kBackground));
    EXPECT_EQ(f.lastPixmap.size(), QSize(800, 600));
    EXPECT_DOUBLE_EQ(f.info.sonarInScreenOriginX(), 400.0);
}

TEST(ImagePipeline, DisplaySettingChangesRedrawTheCurrentImage)
{
    PipelineFixture f;
    ASSERT_TRUE(process(f.proc, deviceHeader(4, 3), filled(12, 100)));
    const int emitted = f.shown.size();
    f.info.setColorTable(3);
    f.info.setIsMirrorHor(true);
    f.info.setShowImageWidth(640);
    // Each of the three setter calls redraws once from the current image, without a new frame.
    EXPECT_EQ(f.shown.size(), emitted + 3);
    EXPECT_NEAR(f.lastPixmap.width(), 640, 1); // the margin is cut to whole pixels
}

TEST(ImagePipeline, DoaSignalAndTypesWithoutImageFormation)
{
    const struct {
        uint8_t type;
        bool doa;
        const char* log;
    } cases[] = {{1, false, nullptr},
                 {5, true, "帧数据不足，不显示"}, // four spectra of 4 bins need 64 bytes
                 {7, false, "开辟内存失败，未设置该类型的开辟内存规则"}};
    for (const auto& c : cases) {
        PipelineFixture f;
        QList<bool> doa;
        QObject::connect(&f.proc, &Processing::sigIsDoaType, [&](bool d) { doa.append(d); });
        LogCapture log;
        packageInfo h = deviceHeader(4, 3);
        h.packType = c.type;
        // The result is ignored: only the signal and the log are checked.
        process(f.proc, h, filled(12, 1));
        EXPECT_EQ(doa, QList<bool>{c.doa}) << int(c.type);
        if (c.log) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << int(c.type);
        }
    }
}

} // namespace
