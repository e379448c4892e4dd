/*
 * Converts a recording into a NetCDF-4 file. It reads the recording in blocks of packets,
 * assembles frames, and turns beam frames and picture frames into sample arrays keyed by their
 * geometry. Frames with equal keys are appended to the same group, and a new key defines a new
 * group, up to kMaxGroups. Writing goes to a temporary path that PendingOutput renames to the
 * output name only when conversion succeeds. Other frame kinds are counted in the Result rather
 * than written.
 */
#include "NetCdfExport.h"

#include <netcdf.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ExportFile.h"
#include "FrameAssembler.h"
#include "NetCdfLayout.h"
#include "OrvLog.h"
#include "RecordingFile.h"
#include "ZeroedBuffer.h"

using VoDovuzidEVE::packageInfo;
using NetCdfLayout::Group;
using NetCdfLayout::GroupKey;

namespace {

constexpr std::size_t kPacket = RecordingFile::kPacketSize;
// One fread fetches this many packets.
constexpr std::size_t kBlockPackets = 362;
// Geometries beyond this many are frames of a damaged recording, not a survey.
constexpr std::size_t kMaxGroups = 64;
// Compared with the start of a compressed frame to choose the PNG decoder over JPEG.
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// One frame ready for a group: its key and its samples.
struct Ping {
    GroupKey key;
    // Points either into the assembled frame or into FrameSamples' own buffer; valid until the
    // next take or the next frame.
    const void* samples = nullptr;
};

// The open file, closed (and the temporary removed by PendingOutput) on
// every path out.
class NcFile
{
public:
    ~NcFile() { close(); }
    // NC_CLOBBER replaces any earlier file at the temporary path.
    int create(const QString& path) { return nc_create(QFile::encodeName(path).constData(), NC_NETCDF4 | NC_CLOBBER, &m_id); }
    int close()
    {
        // An id of -1 means nothing is open, so close can run again from the destructor and then
        // returns NC_NOERR.
        const int status = m_id >= 0 ? nc_close(m_id) : NC_NOERR;
        m_id = -1;
        return status;
    }
    int id() const { return m_id; }

private:
    int m_id = -1;
};

// Decodes frames into the samples a group takes.
class FrameSamples
{
public:
    // False when the frame cannot be written (unknown width, short frame,
    // picture that does not decode).
    bool take(const packageInfo& h, const uint8_t* data, std::size_t length, Ping& ping)
    {
        // Only pack types 0 and 2 through 5 reach this point; types 3 and 4 take the compressed
        // path.
        return h.packType == 0 ? beams(h, data, length, ping) : h.packType == 2 ? rawPicture(h, data, length, ping)
                                                                                : compressedPicture(h, data, length, ping);
    }

private:
    bool beams(const packageInfo& h, const uint8_t* data, std::size_t length, Ping& ping)
    {
        // A dataWidth of 0 means 1-byte samples, 1 means 2-byte samples; any other width gives 0
        // and is refused.
        const int bytes = h.dataWidth == 0 ? 1 : h.dataWidth == 1 ? 2 : 0;
        const std::size_t W = h.numPerRow;
        const std::size_t H = VoDovuzidEVE::frameRows(h);
        if (bytes == 0 || W == 0 || H == 0 || W * H * std::size_t(bytes) > length)
            return false;
        const double opening = VoDovuzidEVE::openingAngle(h);
        // The full circle spreads the rows over the range, the fan steps by distReso.
        const float step = opening == 360.0 ? h.maxDist / float(H) : h.distReso;
        // Frames that differ in any field of the key land in separate groups.
        ping.key = GroupKey{false, bytes, uint32_t(W), uint32_t(H), step, opening};
        ping.samples = data;
        // 16-bit samples are stored little-endian, so only big-endian hosts swap them into the
        // buffer; elsewhere the frame's bytes are used in place.
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            if (bytes == 2) {
                qFromLittleEndian<uint16_t>(data, qsizetype(W * H), room(W * H * 2));
                ping.samples = m_bytes.data();
            }
        }
        return true;
    }

    // Uncompressed pictures: 8-bit samples as they are, 16-bit ones divided
    // by 256, as the station shows them.
    bool rawPicture(const packageInfo& h, const uint8_t* data, std::size_t length, Ping& ping)
    {
        const std::size_t W = h.numPerRow;
        const std::size_t H = h.dataHeight;
        const std::size_t bytes = h.dataWidth == 0 ? 1 : h.dataWidth == 1 ? 2 : 0;
        if (bytes == 0 || W == 0 || H == 0 || W * H * bytes > length)
            return false;
        const std::size_t n = W * H;
        if (bytes == 1) {
            ping.samples = data;
        } else {
            uint8_t* out = room(n);
            for (std::size_t i = 0; i < n; ++i)
                out[i] = uint8_t(qFromLittleEndian<uint16_t>(data + 2 * i) >> 8);
            ping.samples = out;
        }
        picture(h, W, H, ping);
        return true;
    }

    bool compressedPicture(const packageInfo& h, const uint8_t* data, std::size_t length, Ping& ping)
    {
        // The picture's byte count is in dataHeight; avoidance targets may follow it.
        const std::size_t offered = h.dataHeight > 0 && h.dataHeight <= length ? h.dataHeight : length;
        const bool png = offered >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
        // Pack type 3 is accepted only as PNG; type 4 is decoded as PNG when the bytes match,
        // otherwise as JPEG.
        if (h.packType == 3 && !png)
            return false;
        const QImage decoded =
            QImage::fromData(data, int(std::min<std::size_t>(offered, INT32_MAX)), png ? "PNG" : "JPEG");
        // Refuses pictures with more pixels than the frame store holds.
        if (decoded.isNull() || std::size_t(decoded.width()) * std::size_t(decoded.height()) > VoDovuzidEVE::kFrameBufferSize)
            return false;
        const QImage grey = decoded.convertToFormat(QImage::Format_Grayscale8);
        const std::size_t W = std::size_t(grey.width());
        const std::size_t H = std::size_t(grey.height());
        uint8_t* out = room(W * H);
        // QImage rows may be padded to a 4-byte boundary, so rows are copied one at a time into a
        // packed array.
        for (std::size_t y = 0; y < H; ++y)
            std::memcpy(out + y * W, grey.constScanLine(int(y)), W);
        ping.samples = out;
        picture(h, W, H, ping);
        return true;
    }

    // A picture's key: its size and scale (the fan's radius is the picture's
    // height, a full circle's diameter).
    static void picture(const packageInfo& h, std::size_t W, std::size_t H, Ping& ping)
    {
        packageInfo shown = h;
        shown.numPerRow = uint16_t(W);
        // The angle is taken with the picture's own width in place of the header's.
        const double opening = VoDovuzidEVE::openingAngle(shown);
        // Example: maxDist 50 and height 500 give 0.1 per row for a fan, and 100/500 = 0.2 for a
        // full circle.
        const float scale = (opening == 360.0 ? 2 * h.maxDist : h.maxDist) / float(H);
        ping.key = GroupKey{true, 1, uint32_t(W), uint32_t(H), scale, opening};
    }

    // Room for n converted bytes; grown only when a frame needs more (a
    // buffer of the frame store's size, zeroed, would cost more than a
    // small recording's conversion).
    uint8_t* room(std::size_t n)
    {
        if (m_bytes.size() < n)
            m_bytes.resize(n);
        return m_bytes.data();
    }

    std::vector<uint8_t> m_bytes;
};

QString ncError(int status)
{
    return QString::fromUtf8(nc_strerror(status));
}

} // namespace

// The level is passed to defineGroup for each group.
NetCdfExport::NetCdfExport(int deflateLevel) : m_deflate(deflateLevel) {}

NetCdfExport::Result NetCdfExport::convertFile(const QString& recording, const Progress& progress,
                                               const std::atomic<bool>& keepGoing)
{
    Result result;
    std::FILE* in = std::fopen(QFile::encodeName(recording).constData(), "rb");
    if (!in) {
        // No output name is set when the recording cannot be opened.
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.output = ExportFile::outputName(recording, QStringLiteral(".nc"));
    PendingOutput output(result.output, QStringLiteral(".part"));
    std::vector<uint8_t> block(kBlockPackets * kPacket);
    std::string device;
    // The first packet header supplies the device name. A shorter file leaves it empty, and the
    // rewind makes the main loop start from packet 0.
    if (std::fread(block.data(), 1, packageInfo::kSize, in) == packageInfo::kSize)
        device = packageInfo::decode(block.data()).deviceNameText();
    std::rewind(in);

    NcFile file;
    int sonar = -1;
    // Any non-NC_NOERR status stops later writing; its text is reported once the file is closed.
    int status = file.create(output.tempPath());
    if (status == NC_NOERR)
        status = NetCdfLayout::writeFileHeader(file.id(), device,
                                               {QFileInfo(recording).fileName().toStdString()}, &sonar);

    FrameAssembler assembler;
    ZeroedBuffer<uint8_t> frame(VoDovuzidEVE::kFrameBufferSize);
    FrameSamples samples;
    std::vector<Group> groups;
    int beamGroups = 0;
    int imageGroups = 0;
    uint64_t consumed = 0;
    bool stopped = false;
    while (status == NC_NOERR && !stopped) {
        // Integer division drops a trailing partial packet.
        const std::size_t n = std::fread(block.data(), 1, block.size(), in) / kPacket;
        for (std::size_t i = 0; i < n && status == NC_NOERR; ++i) {
            if (!keepGoing) {
                stopped = true;
                break;
            }
            // Counts every packet, whether or not it completes a frame, so progress tracks bytes
            // read.
            consumed += kPacket;
            if (assembler.addPacket(block.data() + i * kPacket) != FrameAssembler::Completed)
                continue;
            packageInfo h;
            const std::size_t length = assembler.takeFrame(h, frame);
            // Types 1 and 5 are counted, not written.
            if (h.packType == 1 || h.packType == 5) {
                ++(h.packType == 1 ? result.demodulation : result.directionOfArrival);
                continue;
            }
            Ping ping;
            if (h.packType > 5 || !samples.take(h, frame.data(), length, ping)) {
                ++result.unusable;
                continue;
            }
            // A linear search is enough for at most kMaxGroups entries.
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.key == ping.key; });
            if (g == groups.end()) {
                if (groups.size() == kMaxGroups) {
                    ++result.unusable;
                    continue;
                }
                groups.emplace_back();
                // Beam groups and image groups are numbered separately, each from 1.
                const int index = ping.key.image ? ++imageGroups : ++beamGroups;
                // The group is appended first so that defineGroup fills it in place. A failure
                // leaves status set and ends the loop.
                status = NetCdfLayout::defineGroup(sonar, index, ping.key, m_deflate, &groups.back());
                g = groups.end() - 1;
            }
            if (status == NC_NOERR)
                status = NetCdfLayout::appendPing(*g, h, ping.samples);
            if (status == NC_NOERR)
                ++result.pings;
            if (progress)
                progress(consumed);
        }
        // A short block means the file ended or a read failed.
        if (n < kBlockPackets)
            break;
    }
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    for (Group& g : groups)
        if (status == NC_NOERR)
            status = NetCdfLayout::flushFields(g);
    // The file is always closed; its status replaces the result only when nothing failed earlier.
    const int closed = file.close();
    if (status == NC_NOERR)
        status = closed;
    result.groups = int(groups.size());

    // A stop outranks a read error, which outranks a write error, an empty result and a failed
    // rename; only when none applies is ok set.
    if (stopped) {
        result.error = QStringLiteral("stopped");
    } else if (readFailed) {
        result.error = QStringLiteral("read error");
    } else if (status != NC_NOERR) {
        result.error = QStringLiteral("cannot write %1: %2").arg(output.tempPath(), ncError(status));
    } else if (result.pings == 0) {
        result.error = QStringLiteral("no beam data or picture frame to write");
    } else if (!output.commit(&result.error)) {
        result.error = QStringLiteral("cannot rename to %1: %2").arg(result.output, result.error);
    } else {
        result.ok = true;
    }
    if (result.unusable > 0)
        qCDebug(lcExport).noquote() << "DB 转nc 跳过无法使用的帧：" << result.unusable;
    return result;
}
