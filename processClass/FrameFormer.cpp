// Image formation by packet type and playback correction.
#include "FrameFormer.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ColorTable.h"
#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;
namespace {

// Chord of a fan of radius r and opening angle a (degrees), in single
// precision like the crop widths it decides.
float chordLength(float r, double a)
{
    const float rad = float(a * 3.141592653589793 / 180.0);
    return std::sqrt(2.f * r * r - 2.f * r * r * std::cos(rad));
}

// The largest strip a head-formed picture is cut to. The strip is as wide as
// the fan's chord whatever the picture's width, so a tall, narrow picture
// would become a huge one (48 x 16160 pixels: 28000 wide, gigabytes of
// display copies); a real fan picture is about as wide as its chord.
constexpr qint64 kMaxStripPixels = 4 * qint64(FrameFormer::kDecodedImageSize);

// Whether a strip of a finite chord's width over `rows` stays within kMaxStripPixels.
bool stripWithinLimit(float chord, qint64 rows)
{
    return chord < float(kMaxStripPixels) && qint64(std::floor(chord)) * rows <= kMaxStripPixels;
}

// The picture a beam frame is formed into: the generator's output (a square
// of kSectorWidth for a full circle, else kSectorWidth x kSectorHeight) cut
// to its rows above the margin and, for a fan, to the chord's width.
struct BeamStrip {
    bool fullCircle = false;
    int outHeight = 0; // rows the generator writes
    int rows = 0;      // rows kept
    float chord = 0;   // the fan's width at those rows

    explicit BeamStrip(double angle)
        : fullCircle(angle == 360.0),
          outHeight(fullCircle ? FrameFormer::kSectorWidth : FrameFormer::kSectorHeight)
    {
        const float margin = fullCircle ? 0.f : 0.05f;
        chord = chordLength(float(outHeight) * (1.f - margin), angle);
        rows = int(std::floor(double(outHeight) * (1.0 - double(margin))));
    }
};

// False, with its log line, for a chord that is no number (an opening angle
// of NaN or infinity) or that makes the strip too large. The rows as the
// header claims them: a header of no beams may claim four billion rows.
bool stripFits(float chord, qint64 rows)
{
    if (!std::isfinite(chord)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开角无效，不显示"));
        return false;
    }
    if (stripWithinLimit(chord, rows))
        return true;
    ORV_LOG_REPEATED(lcImage, QtDebugMsg,
                     QStringLiteral("裁剪后的图像过大，不显示： %1 x %2").arg(qint64(std::floor(chord))).arg(rows));
    return false;
}

// The left column of the centred strip of the chord's width.
int chordLeft(const QImage& image, float chord)
{
    return int((float(image.width()) - chord) / 2.f);
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The chunks a PNG picture is made of, checked against the frame. A chunk
// whose length runs past the frame ends the file there: libpng allocates what
// a chunk's length claims before it reads (2 GB for a lying text chunk in a
// 344-byte frame). The ancillary chunks (texts, profiles, times) are left out,
// so that no decoder parses them; the picture is the same without them.
QByteArray pngPictureChunks(const uint8_t* data, std::size_t size)
{
    static const QByteArray kEnd = QByteArray::fromHex("0000000049454e44ae426082");
    QByteArray out(reinterpret_cast<const char*>(data), sizeof kPngSignature);
    std::size_t pos = sizeof kPngSignature;
    while (pos + 12 <= size) {
        const uint8_t* chunk = data + pos;
        const std::size_t length = std::size_t(chunk[0]) << 24 | std::size_t(chunk[1]) << 16 |
                                   std::size_t(chunk[2]) << 8 | chunk[3];
        if (length > size - pos - 12)
            break;
        const QByteArray type(reinterpret_cast<const char*>(chunk) + 4, 4);
        if (type == "IEND")
            break;
        if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT")
            out.append(reinterpret_cast<const char*>(chunk), qsizetype(12 + length));
        pos += 12 + length;
    }
    return out + kEnd;
}

} // namespace

FrameFormer::Buffers::Buffers()
    : forwardImage(kSectorWidth, kSectorHeight),
      sector(std::size_t(kSectorWidth) * kSectorWidth),
      decoded(kDecodedImageSize),
      doubleSamples(VoDovuzidEVE::kFrameBufferSize),
      byteSamples(VoDovuzidEVE::kFrameBufferSize)
{
}

FrameFormer::FrameFormer() = default;
FrameFormer::~FrameFormer() = default;

void FrameFormer::prepare()
{
    buffers().forwardImage.reserveSectorMaps();
    // The picture buffer's pages too, the full circle's included.
    buffers().sector.prefault(buffers().sector.capacity());
    m_sectorUsed = true;
    // Room for the largest beam picture, the full circle's.
    for (QImage& store : m_stores) {
        store = LargePages::image(kSectorWidth, kSectorWidth, QImage::Format_Indexed8, LargePages::Use::Kept);
        store.fill(0);
    }
}

QImage FrameFormer::strip(const QImage& image, int left, int width, int rows)
{
    if (width <= 0 || rows <= 0)
        return QImage();
    QImage picture;
    for (const QImage& store : m_stores) {
        if (store.isDetached())
            picture = LargePages::view(store, width, rows, QImage::Format_Indexed8);
        if (!picture.isNull())
            break;
    }
    if (picture.isNull())
        picture = QImage(width, rows, QImage::Format_Indexed8);
    if (picture.isNull())
        return picture;
    // Through constBits: a picture over a store is written, not detached.
    uint8_t* to = const_cast<uint8_t*>(picture.constBits());
    const qsizetype bytesPerLine = picture.bytesPerLine();
    // As QImage::copy of a rectangle reaching outside the picture: 0 there.
    const int from = std::clamp(left, 0, image.width());
    const int until = std::clamp(left + width, 0, image.width());
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = to + std::size_t(y) * std::size_t(bytesPerLine);
        if (y >= image.height() || from >= until) {
            std::memset(row, 0, std::size_t(width));
            continue;
        }
        std::memset(row, 0, std::size_t(from - left));
        std::memcpy(row + (from - left), image.constScanLine(y) + from, std::size_t(until - from));
        std::memset(row + (until - left), 0, std::size_t(left + width - until));
    }
    return picture;
}

FrameFormer::Buffers& FrameFormer::buffers()
{
    if (!m_buffers)
        m_buffers = std::make_unique<Buffers>();
    return *m_buffers;
}

void FrameFormer::setSettings(const DisplaySettings& settings)
{
    const int mixCount = m_settings.mixCount;
    m_settings = settings;
    if (settings.mixCount <= 0) {
        // Refused rather than ending the application: the current count stays.
        qCDebug(lcFrames).noquote() << "混合图片至少需要混合一张，即显示原图";
        m_settings.mixCount = mixCount;
    }
}

QList<QRgb> FrameFormer::palette() const
{
    return ColorTable::instance().palette(ColorTable::colorName(m_settings.colorTable));
}

bool FrameFormer::form(const packageInfo& header, const uint8_t* data, std::size_t length)
{
    packageInfo h = header;
    m_extras = Extras();
    m_sectorUsed = true;
    m_mixer.update(h.packType, m_settings.mixCount);

    switch (h.packType) {
    case VoDovuzidEVE::PacketType::BeamData:
        if (!formBeamImage(h, data, length))
            return false;
        break;
    case VoDovuzidEVE::PacketType::SectorRaw:
        if (!formDeviceImage(h, data, length))
            return false;
        break;
    case VoDovuzidEVE::PacketType::SectorPng:
    case VoDovuzidEVE::PacketType::SectorJpeg:
        if (!formCompressedImage(h, data, length))
            return false;
        break;
    case VoDovuzidEVE::PacketType::Demodulation:
        if (!formDemodulationImage(h, data, length))
            return false;
        break;
    case VoDovuzidEVE::PacketType::Doa:
        if (!formDoaImage(h, data, length))
            return false;
        break;
    default:
        break;
    }

    m_header = h;
    if (m_image.format() == QImage::Format_Indexed8)
        m_image.setColorTable(palette());
    if (m_image.isNull()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("声呐图片为空，不显示"));
        return false;
    }
    return true;
}

QSize FrameFormer::pictureSize(const packageInfo& header)
{
    if (header.packType != VoDovuzidEVE::PacketType::BeamData ||
        VoDovuzidEVE::bytesPerSample(header.dataWidth) < 0)
        return QSize();
    const BeamStrip strip(VoDovuzidEVE::openingAngle(header));
    // As formBeamImage refuses, without its log line: the frame will say it.
    if (!strip.fullCircle && !(std::isfinite(strip.chord) && stripWithinLimit(strip.chord, strip.outHeight)))
        return QSize();
    return QSize(strip.fullCircle ? kSectorWidth : int(std::floor(strip.chord)), strip.rows);
}

QSize FrameFormer::prepare(const packageInfo& header)
{
    const QSize size = beginPrepare(header);
    while (prepareShare()) {
    }
    endPrepare();
    return size;
}

QSize FrameFormer::beginPrepare(const packageInfo& header)
{
    const QSize size = pictureSize(header);
    if (size.isEmpty())
        return size;
    buffers().forwardImage.beginPrepare(header);
    const std::size_t pixels = std::size_t(kSectorWidth) * BeamStrip(VoDovuzidEVE::openingAngle(header)).outHeight;
    // The picture buffer's pages are faulted in now, while the frame's
    // packets are still arriving. Only while it is untouched: zeros written
    // into zeros change nothing.
    if (!m_sectorUsed) {
        m_sectorUsed = true;
        buffers().sector.prefault(pixels);
    }
    m_mixer.prepare(header.packType, m_settings.mixCount, pixels);
    return size;
}

bool FrameFormer::prepareShare()
{
    // Never makes the buffers: helpers would race to.
    return m_buffers && m_buffers->forwardImage.prepareShare();
}

void FrameFormer::endPrepare()
{
    if (m_buffers)
        m_buffers->forwardImage.endPrepare();
}

bool FrameFormer::formBeamImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    // The generator reads rows x beams samples without knowing the frame
    // length, so a header that claims more rows than arrived is refused.
    const std::size_t needed = std::size_t(VoDovuzidEVE::frameRows(h)) * h.numPerRow *
                               std::size_t(VoDovuzidEVE::bytesPerSample(h.dataWidth));
    if (needed > length) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("帧数据不足，不显示。需要字节数： %1  帧字节数： %2").arg(needed).arg(length));
        return false;
    }

    const BeamStrip strip(VoDovuzidEVE::openingAngle(h));
    const std::size_t pixels = std::size_t(kSectorWidth) * strip.outHeight;
    if (!strip.fullCircle && !stripFits(strip.chord, strip.outHeight))
        return false;
    double metresPerPixel = 0; // the generator writes every pixel of its output, zeros outside the fan
    buffers().forwardImage.generateForwardImage(h, data, buffers().sector.data(), metresPerPixel);

    if (!m_mixer.f_mixImgColor(buffers().sector.data(), pixels)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("混合颜色失败，不显示图像"));
        return false;
    }
    playbackCorrection(buffers().sector.data(), pixels, h);
    const QImage wrapped(buffers().sector.data(), kSectorWidth, strip.outHeight, kSectorWidth, QImage::Format_Indexed8);
    if (strip.fullCircle)
        m_image = this->strip(wrapped, 0, kSectorWidth, strip.rows);
    else
        m_image = this->strip(wrapped, chordLeft(wrapped, strip.chord), int(std::floor(strip.chord)), strip.rows);
    return true;
}

bool FrameFormer::formDeviceImage(const packageInfo& h, const uint8_t* data, std::size_t length)
{
    const std::size_t rows = h.dataHeight;
    const std::size_t cols = h.numPerRow;
    const std::size_t pixels = rows * cols;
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
    if (angle != 360.0 && !stripFits(chord, qint64(rows)))
        return false;

    buffers().doubleSamples.clearUsed();
    buffers().byteSamples.clearUsed();
    buffers().forwardImage.preprocessData(h, data, buffers().doubleSamples.data());
    buffers().doubleSamples.markUsed(pixels);
    const double* samples = buffers().doubleSamples.data();
    uint8_t* out = buffers().decoded.data();
    const double divisor = h.dataWidth != 0 ? 256.0 : 1.0;
    for (std::size_t i = 0; i < pixels; ++i)
        out[i] = uint8_t(int64_t(samples[i] / divisor));

    if (!m_mixer.f_mixImgColor(out, pixels)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("混合颜色失败，不显示图像"));
        return false;
    }
    playbackCorrection(out, pixels, h);
    const QImage wrapped(out, int(cols), int(rows), int(cols), QImage::Format_Indexed8);
    if (angle != 360.0)
        m_image = strip(wrapped, chordLeft(wrapped, chord), int(std::floor(chord)), int(rows));
    else
        m_image = strip(wrapped, 0, wrapped.width(), wrapped.height());
    return true;
}

bool FrameFormer::formCompressedImage(packageInfo& h, const uint8_t* data, std::size_t length)
{
    const std::size_t offered = std::min(std::size_t(h.packNumPerFrame) * VoDovuzidEVE::kPayloadPerPacket, length);
    // Only what a head sends is decoded, PNG or JPEG: no other image plugin
    // (SVG renders at any size it declares) ever parses outside data.
    const bool png = offered >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
    if (h.packType == VoDovuzidEVE::PacketType::SectorPng && !png)
        return false;
    QByteArray file = png ? pngPictureChunks(data, offered)
                          : QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(offered));
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, png ? "png" : "jpeg");
    reader.setAutoDetectImageFormat(false);
    // The size is checked before the picture is allocated.
    const QSize declared = reader.size();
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
    if (width * height > kDecodedImageSize)
        return false;

    // The opening angle of the header as published, as the mask and the scale read it.
    packageInfo published = h;
    published.numPerRow = uint16_t(width);
    published.dataHeight = uint32_t(height);
    const double angle = VoDovuzidEVE::openingAngle(published);
    const float chord = chordLength(float(height), angle);
    if (angle != 360.0 && !stripFits(chord, qint64(height)))
        return false;

    const QImage grey = decoded.convertToFormat(QImage::Format_Grayscale8);
    uint8_t* out = buffers().decoded.data();
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(out + y * width, grey.constScanLine(int(y)), width);
    const std::size_t pixels = width * height;
    if (!m_mixer.f_mixImgColor(out, pixels)) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("混合颜色失败，不显示图像"));
        return false;
    }
    playbackCorrection(out, pixels, h);
    const QImage wrapped(out, int(width), int(height), int(width), QImage::Format_Indexed8);

    if (m_settings.avoidCollision) {
        // The target block follows the image file; only the frame's own bytes are offered.
        const std::size_t offset = std::min<std::size_t>(h.dataHeight, length);
        const QString msgs = m_avoidCollision.fGetTargetMsgs(reinterpret_cast<const char*>(data) + offset,
                                                             length - offset);
        m_extras.hasAvoidance = true;
        m_extras.avoidance = msgs;
    }

    h.numPerRow = uint16_t(width);
    h.dataHeight = uint32_t(height);
    if (angle != 360.0)
        m_image = strip(wrapped, chordLeft(wrapped, chord), int(std::floor(chord)), int(height));
    else
        m_image = strip(wrapped, 0, wrapped.width(), wrapped.height());
    return true;
}

void FrameFormer::playbackCorrection(uint8_t* pixels, std::size_t length, const packageInfo& header) const
{
    if (!m_settings.readingFile)
        return;
    const double g = m_settings.gammaOffset;
    const double k = m_settings.brightness;
    const bool gamma = std::fabs(g) > 0.001;
    const bool bright = std::fabs(k - 1.0) > 0.001;
    if (!gamma && !bright)
        return;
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
        if (gamma)
            x = std::ceil(255.0 * std::pow(std::pow(10.0, std::log10(x / 255.0) / b), p));
        if (bright)
            x = std::ceil(x * k);
        table[v] = uint8_t(std::min(x, 255.0));
    }
    for (std::size_t i = 0; i < length; ++i)
        pixels[i] = table[pixels[i]];
}
