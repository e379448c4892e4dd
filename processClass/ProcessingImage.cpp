// Image formation, frame mixing, playback correction, crop, fan mask and
// export of the frame pipeline.
#include "Processing.h"

#include <QDebug>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ColorTable.h"
#include "InformationCenter.h"
#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;

namespace {

// Fills the area outside the fan in the mask and behind the scales.
const QColor kBackground(0x00, 0x1d, 0x41);

// Chord of a fan of radius r and opening angle a (degrees), in single
// precision like the crop widths it decides.
float chordLength(float r, double a)
{
    // By the law of cosines the chord is sqrt(2r^2(1 - cos a)), that is 2r sin(a/2): r = 1000 at
    // 90 degrees gives about 1414, and at 180 degrees it gives 2r.
    const float rad = float(a * 3.141592653589793 / 180.0);
    return std::sqrt(2.f * r * r - 2.f * r * r * std::cos(rad));
}

// The largest strip a head-formed picture is cut to. The strip is as wide as
// the fan's chord whatever the picture's width, so a tall, narrow picture
// would become a huge one (48 x 16160 pixels: 28000 wide, gigabytes of
// display copies); a real fan picture is about as wide as its chord.
constexpr qint64 kMaxStripPixels = 4 * qint64(Processing::kDecodedImageSize);

// False, with its log line, for a chord that is no number (an opening angle
// of NaN or infinity) or that makes the strip too large.
bool stripFits(float chord, int rows)
{
    // Tested first because converting a NaN or an infinity to qint64 is undefined.
    if (!std::isfinite(chord)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开角无效，不显示"));
        return false;
    }
    // The floored chord width times the rows may be at most four decoded buffers' worth of pixels.
    if (qint64(std::floor(chord)) * rows <= kMaxStripPixels)
        return true;
    ORV_LOG_REPEATED(lcImage, QtDebugMsg,
                     QStringLiteral("裁剪后的图像过大，不显示： %1 x %2").arg(qint64(std::floor(chord))).arg(rows));
    return false;
}

// The centred strip of the chord's width over the given rows; columns outside
// the source read as 0.
QImage cropToChord(const QImage& image, float chord, int rows)
{
    // When the chord is wider than the picture, left is negative: a width of 1000 and a chord of
    // 1414.2 give left -207 and width 1414.
    const int width = int(std::floor(chord));
    const int left = int((float(image.width()) - chord) / 2.f);
    return image.copy(left, 0, width, rows);
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The chunks a PNG picture is made of, checked against the frame. A chunk
// whose length runs past the frame ends the file there: libpng allocates what
// a chunk's length claims before it reads (2 GB for a lying text chunk in a
// 344-byte frame). The ancillary chunks (texts, profiles, times) are left out,
// so that no decoder parses them; the picture is the same without them.
QByteArray pngPictureChunks(const uint8_t* data, std::size_t size)
{
    // kEnd is appended after whatever chunks were kept, so the file passed to the decoder is
    // always closed by it.
    static const QByteArray kEnd = QByteArray::fromHex("0000000049454e44ae426082");
    // Starts with the frame's own first eight bytes, which the caller has already matched against
    // the signature.
    QByteArray out(reinterpret_cast<const char*>(data), sizeof kPngSignature);
    std::size_t pos = sizeof kPngSignature;
    // Each chunk is 12 bytes of framing (length, type, CRC) plus its data; fewer than 12 bytes
    // left ends the walk.
    while (pos + 12 <= size) {
        const uint8_t* chunk = data + pos;
        const std::size_t length = std::size_t(chunk[0]) << 24 | std::size_t(chunk[1]) << 16 |
                                   std::size_t(chunk[2]) << 8 | chunk[3];
        // Compared as a subtraction, which the loop condition keeps from going below zero, so a
        // length near 2^32 cannot wrap pos + 12 + length.
        if (length > size - pos - 12)
            break;
        const QByteArray type(reinterpret_cast<const char*>(chunk) + 4, 4);
        if (type == "IEND")
            break;
        // Kept chunks are copied whole, CRC included; the others are skipped by the pos step
        // below.
        if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT")
            out.append(reinterpret_cast<const char*>(chunk), qsizetype(12 + length));
        pos += 12 + length;
    }
    return out + kEnd;
}

// One mix buffer per frame type: a square sector for type 0, the decoded size for type 2, the
// frame buffer for types 1 and 3 to 5; other types get 0, for which f_addMixBuffer makes nothing.
std::size_t mixBufferSize(int packType)
{
    switch (packType) {
    case 0: return std::size_t(Processing::kSectorWidth) * Processing::kSectorWidth;
    case 2: return Processing::kDecodedImageSize;
    case 1:
    case 3:
    case 4:
    case 5: return VoDovuzidEVE::kFrameBufferSize;
    default: return 0;
    }
}

// Integer mean, truncated, of equal-length buffers into out. The counts the
// interface offers get loops with a fixed divisor and the buffers in locals,
// which the compiler vectorises; this runs over every pixel of every frame.
void meanOf(uint8_t* out, const std::vector<const uint8_t*>& in, std::size_t length)
{
    // Callers pass at least one buffer, as the general loop divides by in.size(); for example 10,
    // 11 and 13 give 34 / 3 = 11.
    if (in.size() == 2) {
        const uint8_t* a = in[0];
        const uint8_t* b = in[1];
        for (std::size_t i = 0; i < length; ++i)
            out[i] = uint8_t((unsigned(a[i]) + b[i]) / 2);
        return;
    }
    if (in.size() == 3) {
        const uint8_t* a = in[0];
        const uint8_t* b = in[1];
        const uint8_t* c = in[2];
        for (std::size_t i = 0; i < length; ++i)
            out[i] = uint8_t((unsigned(a[i]) + b[i] + c[i]) / 3);
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        unsigned sum = 0;
        for (const uint8_t* b : in)
            sum += b[i];
        out[i] = uint8_t(sum / in.size());
    }
}

} // namespace

bool Processing::fProcessFrame(const packageInfo& header, const uint8_t* data, std::size_t length)
{
    // Recursive, so the slots that lock the same mutex may be reached from inside a frame's work.
    // The mix list is matched to the type before any former writes into it.
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    packageInfo h = header;
    updateMixList(h.packType);
    emit sigIsDoaType(h.packType == 5);

    switch (h.packType) {
    case 0:
        if (!formBeamImage(h, data, length))
            return false;
        break;
    case 2:
        if (!formDeviceImage(h, data, length))
            return false;
        break;
    case 3:
    case 4:
        if (!formCompressedImage(h, data, length))
            return false;
        break;
    case 1:
        if (!formDemodulationImage(h, data, length))
            return false;
        break;
    case 5:
        if (!formDoaImage(h, data, length))
            return false;
        break;
    default:
        // An unknown type forms nothing and goes on with whatever m_curImage already holds.
        break;
    }

    m_curHeader = h;
    // Indexed pictures get the palette chosen in the settings; the colour demodulation fan keeps
    // its own colours.
    if (m_curImage.format() == QImage::Format_Indexed8)
        m_curImage.setColorTable(selectedPalette());
    if (m_curImage.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("声呐图片为空，不显示"));
        return false;
    }
    // While video is being fed, the frame goes only to the video path: no export and no display.
    if (m_feedingVideo) {
        fUpdateMp4(m_curImage, h);
        return true;
    }
    if (m_exportImage)
        exportImage(h);
    fUpdate(m_curImage, h);
    if (m_settings.screenProjection)
        fUpdateScreenProjectionPixmap(m_curImage, h);
    return true;
}

bool Processing::formBeamImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    // The generator reads rows x beams samples without knowing the frame
    // length, so a header that claims more rows than arrived is refused.
    const std::size_t needed = std::size_t(VoDovuzidEVE::frameRows(h)) * h.numPerRow *
                               std::size_t(VoDovuzidEVE::bytesPerSample(h.dataWidth));
    if (needed > length) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("帧数据不足，不显示。需要字节数： %1  帧字节数： %2").arg(needed).arg(length));
        return false;
    }

    // A full circle is drawn into a square, and a fan into kSectorHeight rows with a 5% margin.
    // For an output of 1000 rows, the radius is 950, 950 rows are kept, and at 90 degrees the
    // chord is about 1343.
    const double angle = VoDovuzidEVE::openingAngle(h);
    const bool fullCircle = angle == 360.0;
    const int outHeight = fullCircle ? kSectorWidth : kSectorHeight;
    const std::size_t pixels = std::size_t(kSectorWidth) * outHeight;
    const float margin = fullCircle ? 0.f : 0.05f;
    const float chord = chordLength(float(outHeight) * (1.f - margin), angle);
    // Checked before the generator runs, so an oversized strip costs no work.
    if (!fullCircle && !stripFits(chord, outHeight))
        return false;
    double metresPerPixel = 0; // the generator writes every pixel of its output, zeros outside the fan
    imageBuffers().forwardImage.generateForwardImage(h, data, imageBuffers().sector.data(), metresPerPixel);

    // Mixed, then corrected, then wrapped without a copy; the copy or crop below gives m_curImage
    // its own pixels, since the sector buffer is reused.
    if (!f_mixImgColor(imageBuffers().sector.data(), pixels)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("混合颜色失败，不显示图像"));
        return false;
    }
    playbackCorrection(imageBuffers().sector.data(), pixels, h);
    const QImage wrapped(imageBuffers().sector.data(), kSectorWidth, outHeight, kSectorWidth, QImage::Format_Indexed8);

    const int rows = int(std::floor(double(outHeight) * (1.0 - double(margin))));
    if (fullCircle)
        m_curImage = wrapped.copy(0, 0, kSectorWidth, rows);
    else
        m_curImage = cropToChord(wrapped, chord, rows);
    return true;
}

bool Processing::formDeviceImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    const std::size_t rows = h.dataHeight;
    const std::size_t cols = h.numPerRow;
    const std::size_t pixels = rows * cols;
    // The area is bounded first so that the decoded buffer can hold it, then the frame must hold
    // that many samples.
    if (pixels > kDecodedImageSize) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("设备图像超出缓冲区，不显示： %1 x %2").arg(cols).arg(rows));
        return false;
    }
    if (pixels * std::size_t(VoDovuzidEVE::bytesPerSample(h.dataWidth)) > length) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("帧数据不足，不显示。图像： %1 x %2  帧字节数： %3").arg(cols).arg(rows).arg(length));
        return false;
    }

    const double angle = VoDovuzidEVE::openingAngle(h);
    const float chord = chordLength(float(rows), angle);
    if (angle != 360.0 && !stripFits(chord, int(rows)))
        return false;

    imageBuffers().doubleSamples.clearUsed();
    imageBuffers().byteSamples.clearUsed();
    imageBuffers().forwardImage.preprocessData(h, data, imageBuffers().doubleSamples.data());
    imageBuffers().doubleSamples.markUsed(pixels);
    const double* samples = imageBuffers().doubleSamples.data();
    uint8_t* out = imageBuffers().decoded.data();
    // For any nonzero width, each sample is divided by 256 (14848 becomes 58); width 0 samples are
    // used as they are.
    const double divisor = h.dataWidth != 0 ? 256.0 : 1.0;
    for (std::size_t i = 0; i < pixels; ++i)
        out[i] = uint8_t(int64_t(samples[i] / divisor));

    if (!f_mixImgColor(out, pixels)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("混合颜色失败，不显示图像"));
        return false;
    }
    playbackCorrection(out, pixels, h);
    const QImage wrapped(out, int(cols), int(rows), int(cols), QImage::Format_Indexed8);
    if (angle != 360.0)
        m_curImage = cropToChord(wrapped, chord, int(rows));
    else
        m_curImage = wrapped.copy();
    return true;
}

bool Processing::formCompressedImage(packageInfo& h, const uint8_t* data, std::size_t length)
{
    // Reads no further than the packets of the frame claim or the assembler delivered.
    const std::size_t offered = std::min(std::size_t(h.packNumPerFrame) * VoDovuzidEVE::kPayloadPerPacket, length);
    // Only what a head sends is decoded, PNG or JPEG: no other image plugin
    // (SVG renders at any size it declares) ever parses outside data.
    const bool png = offered >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
    // Type 3 must be PNG; type 4 may be PNG, and anything else of type 4 is read as JPEG.
    // fromRawData does not copy, so the reader works on the frame's own bytes.
    if (h.packType == 3 && !png)
        return false;
    QByteArray file = png ? pngPictureChunks(data, offered)
                          : QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(offered));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, png ? "png" : "jpeg");
    reader.setAutoDetectImageFormat(false);
    // The size is checked before the picture is allocated.
    const QSize declared = reader.size();
    // size() reads only the file's header, so a declared size that is invalid or too large is
    // refused before any pixels are allocated.
    if (!declared.isValid())
        return false;
    if (std::size_t(declared.width()) * std::size_t(declared.height()) > kDecodedImageSize) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg,
                         QStringLiteral("解码图像超出缓冲区，不显示： %1 x %2").arg(declared.width()).arg(declared.height()));
        return false;
    }
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return false;
    const std::size_t width = std::size_t(decoded.width());
    const std::size_t height = std::size_t(decoded.height());
    // Checked again, as the picture read may differ from the size declared.
    if (width * height > kDecodedImageSize)
        return false;

    // The opening angle of the header as published, as the mask and the scale read it.
    packageInfo published = h;
    published.numPerRow = uint16_t(width);
    published.dataHeight = uint32_t(height);
    const double angle = VoDovuzidEVE::openingAngle(published);
    const float chord = chordLength(float(height), angle);
    if (angle != 360.0 && !stripFits(chord, int(height)))
        return false;

    const QImage grey = decoded.convertToFormat(QImage::Format_Grayscale8);
    uint8_t* out = imageBuffers().decoded.data();
    // Copied row by row because Qt pads each scanline to a multiple of four bytes, so a width of
    // 250 has a stride of 252.
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(out + y * width, grey.constScanLine(int(y)), width);
    const std::size_t pixels = width * height;
    if (!f_mixImgColor(out, pixels)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("混合颜色失败，不显示图像"));
        return false;
    }
    playbackCorrection(out, pixels, h);
    const QImage wrapped(out, int(width), int(height), int(width), QImage::Format_Indexed8);

    if (m_isAvoidCollision) {
        // The target block follows the image file; only the frame's own bytes are offered.
        const std::size_t offset = std::min<std::size_t>(h.dataHeight, length);
        const QString msgs = m_avoidCollision.fGetTargetMsgs(reinterpret_cast<const char*>(data) + offset,
                                                             length - offset);
        m_info->postUpdateAvoidCollisionMsgs(msgs);
    }

    // h is the caller's copy, so fProcessFrame stores and displays the decoded size.
    h.numPerRow = uint16_t(width);
    h.dataHeight = uint32_t(height);
    if (angle != 360.0)
        m_curImage = cropToChord(wrapped, chord, int(height));
    else
        m_curImage = wrapped.copy();
    return true;
}

void Processing::updateMixList(int packType)
{
    // A new type empties the list and refills it with buffers of that type's size, restarting at
    // slot 0.
    if (packType != m_mixType) {
        m_mixType = packType;
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("清空容器"));
        while (!m_mixList.empty()) {
            m_mixList.pop_front();
            ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("清空容器"));
        }
        f_addMixBuffer(m_mixMaxCount, packType);
        m_mixIndex = 0;
    }
    // The count is read again, as it may have changed since the refill; surplus buffers go from
    // the front and the index restarts.
    const std::size_t count = std::size_t(m_mixMaxCount.load());
    if (count > m_mixList.size()) {
        f_addMixBuffer(int(count - m_mixList.size()), packType);
    } else if (count < m_mixList.size()) {
        const std::size_t surplus = m_mixList.size() - count;
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("删除容器数据 ") + QString::number(surplus));
        for (std::size_t i = 0; i < surplus; ++i) {
            if (m_mixList.empty()) {
                ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("容器为空，操作删除容器中一个内存失败!!!"));
                break;
            }
            m_mixList.pop_front();
        }
        m_mixIndex = 0;
    }
}

void Processing::f_addMixBuffer(int count, int packType)
{
    ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("增加容器数据 ") + QString::number(count));
    const std::size_t size = mixBufferSize(packType);
    for (int i = 0; i < count; ++i) {
        // A type with no buffer size adds nothing, so the list can stay empty and f_mixImgColor
        // then refuses every frame.
        if (size == 0) {
            ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开辟内存失败，未设置该类型的开辟内存规则 Processing::f_addMixBuffer"));
            continue;
        }
        m_mixList.emplace_back(size);
    }
}

bool Processing::f_mixImgColor(uint8_t* pixels, std::size_t length)
{
    // A count of 1 shows each frame unmixed.
    if (m_mixMaxCount == 1)
        return true;
    if (m_mixList.empty()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("除0 错误： Processing::f_mixImgColor"));
        return false;
    }
    // The frame replaces the slot at m_mixIndex, the oldest when the list is full, and the mean of
    // all slots is written back over it. With 3 slots and the index at 1, slot 1 takes the frame,
    // and the index moves on to 2.
    if (m_mixIndex >= m_mixList.size())
        m_mixIndex = 0;
    // A frame larger than the slot (for example, type-0 buffers meeting a bigger picture) is
    // refused.
    if (length > m_mixList[m_mixIndex].capacity())
        return false;
    std::memcpy(m_mixList[m_mixIndex].data(), pixels, length);

    std::vector<const uint8_t*> buffers;
    buffers.reserve(m_mixList.size());
    for (const ZeroedBuffer<uint8_t>& b : m_mixList)
        buffers.push_back(b.data());
    meanOf(pixels, buffers, length);
    ++m_mixIndex;
    return true;
}

void Processing::playbackCorrection(uint8_t* pixels, std::size_t length, const packageInfo& header)
{
    // Only during file playback, and only when the gamma offset or the brightness differs from
    // neutral by more than 0.001.
    if (!m_isReadingFile)
        return;
    const double g = m_gammaOffset;
    const double k = m_brightness;
    const bool gamma = std::fabs(g) > 0.001;
    const bool bright = std::fabs(k - 1.0) > 0.001;
    if (!gamma && !bright)
        return;
    // A header gamma of 0 counts as 1, and a total gamma p of 0 or less is raised to 0.01.
    double b = header.gamma;
    if (std::fabs(b) < 0.001)
        b = 1.0;
    double p = b + g;
    if (p <= 0) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("伽马值错误，伽马值小于等于0： ") + QString::number(p));
        p = 0.01;
    }
    // One table per frame: the rule depends only on the byte value.
    uint8_t table[256];
    table[0] = 0;
    for (int v = 1; v < 256; ++v) {
        double x = v;
        // The nested power is 255 times (v/255) to the power p/b, rounded up. With b = 1 and p =
        // 2, 128 gives 65; a brightness of 1.5 then gives ceil(97.5) = 98, capped at 255. 0 stays
        // 0, which avoids log10(0).
        if (gamma)
            x = std::ceil(255.0 * std::pow(std::pow(10.0, std::log10(x / 255.0) / b), p));
        if (bright)
            x = std::ceil(x * k);
        table[v] = uint8_t(std::min(x, 255.0));
    }
    for (std::size_t i = 0; i < length; ++i)
        pixels[i] = table[pixels[i]];
}

void Processing::exportImage(const packageInfo& header)
{
    // The folder is made on each call. The file is named by the frame serial, so a repeated serial
    // overwrites its file; QImage::save chooses the format from the suffix.
    QDir().mkpath(m_exportFolder);
    const QString path = QStringLiteral("%1/%2.%3")
                             .arg(m_exportFolder)
                             .arg(header.frameSerialNum)
                             .arg(m_exportJpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
    if (!m_curImage.save(path))
        ORV_LOG_REPEATED(lcImage, QtWarningMsg, QStringLiteral("保存失败:") + path);
}

QList<QRgb> Processing::selectedPalette() const
{
    return ColorTable::instance().palette(ColorTable::colorName(m_settings.colorTable));
}

QImage Processing::prepareDisplayImage(const QImage& image, const packageInfo& header, double W, double H, double r,
                                       const char* caller, SectorCanvas& canvas)
{
    // Fan types are first composed onto the canvas; when composeSectorDisplay returns false they
    // fall back to the masked and scaled copy below.
    const bool fan = header.packType == 0 || (header.packType >= 2 && header.packType <= 4);
    // The fan view of demodulation data is the one type-1 image in colour; it
    // is rendered apex down, so turned over it is shown like the other fans.
    const bool demodFan = header.packType == 1 && image.format() != QImage::Format_Indexed8;
    QImage shown;
    if (fan && composeSectorDisplay(shown, image, header, W, H, r, canvas))
        return shown;
    if (demodFan && composeSectorDisplay(shown, image.mirrored(false, true), header, W, H, r, canvas))
        return shown;

    // Flipped vertically unless m_mirrorVec is set, and horizontally when m_mirrorHor is.
    QImage copy = image.mirrored(m_mirrorHor, !m_mirrorVec);
    if (copy.format() == QImage::Format_Indexed8)
        copy.setColorTable(selectedPalette());
    switch (header.packType) {
    case 0:
    case 2:
    case 3:
    case 4:
        fCutSectorFromMask(copy, float(VoDovuzidEVE::openingAngle(header)), kBackground);
        fDrawSectorScale(copy, header, W, H, r, kBackground);
        break;
    case 1:
        if (!demodFan) {
            fDrawHorScale(copy, header, W, H, r);
        } else {
            // Turned back over, since the fan view is drawn apex down; the mask and the scale then
            // read it like the other fans.
            copy = copy.mirrored(false, true);
            fCutSectorFromMask(copy, float(VoDovuzidEVE::openingAngle(header)), kBackground);
            fDrawSectorScale(copy, header, W, H, r, kBackground);
        }
        break;
    case 5:
        fDrawDoaGrid(copy, header, W, H, r, kBackground);
        break;
    default:
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("未出来该类型的图像数据，不进行任何处理 ") + QLatin1String(caller));
        break;
    }
    return copy;
}

void Processing::fUpdate(const QImage& image, const packageInfo& header)
{
    const DisplaySettings& s = m_settings;
    const QImage shown = prepareDisplayImage(image, header, s.showWidth, s.showHeight, s.showPixelRatio,
                                             "Processing::fUpdate", m_displayCanvas);
    emit sigUpdatePixmap(shown);
    emit sig_packageInfo(header);
    m_curHeader = header;
    // Both signals go before the origin update, which works on the unprepared image.
    fUpdateSonarOrigin(image, header, s.showWidth, s.showHeight);
}

void Processing::fUpdateScreenProjectionPixmap(const QImage& image, const packageInfo& header)
{
    const DisplaySettings& s = m_settings;
    emit sigUpdatescreenProjectionPixmap(prepareDisplayImage(image, header, s.projectionWidth, s.projectionHeight,
                                                             s.projectionPixelRatio,
                                                             "Processing::fUpdateScreenProjectionPixmap",
                                                             m_projectionCanvas));
}

bool Processing::fCutSectorFromMask(QImage& image, float openingAngle, const QColor& colour)
{
    if (image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("需要创建扇形遮罩的图片为空,不进行任何操作 Processing::fCutSectorFromMask"));
        return false;
    }
    const double a = openingAngle;
    // Written as a negation so that NaN is refused too. Accepted are angles above 0 up to 180, and
    // exactly 360.
    if (!(a > 0.0)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开角无效，不进行遮罩：") + QString::number(a));
        return false;
    }
    if (a != 360.0 && a > 180.0) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("未处理开角大于180 且不等于360 的情况 Processing::fCutSectorFromMask"));
        return false;
    }
    // The fan is painted with the picture as its brush over a field of the colour; the brush is
    // aligned to the origin, so pixels keep their places. The result is ARGB32 premultiplied, and
    // an indexed picture stops being indexed.
    const QPainterPath fan = fanPath(image.width(), image.height(), a, m_mirrorVec);
    QImage masked(image.size(), QImage::Format_ARGB32_Premultiplied);
    masked.fill(colour);
    QPainter painter(&masked);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    painter.drawPath(fan);
    painter.end();
    image = masked;
    return true;
}

QPainterPath Processing::fanPath(double w, double h, double openingAngle, bool mirrorVec)
{
    QPainterPath fan;
    // 360 gives a circle of radius h/2 at the centre. Otherwise the apex sits at the bottom centre
    // (top when mirrored) with radius h. Qt counts angles anticlockwise from three o'clock, so 90
    // degrees gives a start of 45 and a sweep of 90, symmetric about straight up; mirroring adds
    // 180 to point it down.
    if (openingAngle == 360.0) {
        fan.addEllipse(QPointF(w / 2, h / 2), h / 2, h / 2);
    } else {
        const QPointF apex(w / 2, mirrorVec ? 0.0 : h);
        const double start = (mirrorVec ? 180.0 : 0.0) + (180.0 - openingAngle) / 2;
        fan.moveTo(apex);
        fan.arcTo(QRectF(apex.x() - h, apex.y() - h, 2 * h, 2 * h), start, openingAngle);
        fan.closeSubpath();
    }
    return fan;
}
