#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "PipelineSupport.h"
#include "RecordingFile.h"
#include "RecordingSupport.h"
#include "packageInfo.h"

// Small recordings made by the tests themselves: whole frames of 5800-byte
// packet records, as a recorder writes them.
namespace exporttest {

using VoDovuzidEVE::packageInfo;
constexpr int kRecord = int(RecordingFile::kPacketSize);

// A frame's records: `bytes` split into packets of `perPacket` payload bytes
// (the header's numPerRow x rowNumPerPack x sample size), serial numbers set;
// the packets listed in `lost` are left out.
inline QByteArray frameRecords(packageInfo h, const QByteArray& bytes, int perPacket, QList<int> lost = {})
{
    const int packets = int((bytes.size() + perPacket - 1) / perPacket);
    h.packNumPerFrame = uint16_t(packets);
    QByteArray out;
    for (int p = 0; p < packets; ++p) {
        if (lost.contains(p))
            continue;
        h.packSerialNum = uint16_t(p);
        QByteArray record(kRecord, '\0');
        h.encode(record.data());
        const QByteArray part = bytes.mid(p * perPacket, perPacket);
        std::memcpy(record.data() + packageInfo::kSize, part.constData(), std::size_t(part.size()));
        out += record;
    }
    return out;
}

// Header of a beam-data frame: W beams of 8-bit samples, one row a packet.
inline packageInfo beamHeader(uint32_t frame, uint16_t W, uint32_t H, float workCycle = 0.1f)
{
    packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.dataWidth = 0;
    h.numPerRow = W;
    h.rowNumPerPack = 1;
    h.dataHeight = H;
    h.frameSerialNum = frame;
    h.horAngleReso = 120;
    h.maxDist = 20;
    h.distReso = 20.f / float(H);
    h.acousticVelocity = 1500;
    h.workCycle = workCycle;
    h.workMode = 1;
    h.utcTime = 1709820309042ull + frame * 100ull;
    std::strcpy(h.deviceName, "TestHead");
    return h;
}

// A beam frame whose samples rise with the row, so that the fan has content.
inline QByteArray beamFrame(uint32_t frame, uint16_t W = 64, uint32_t H = 100, float workCycle = 0.1f)
{
    QByteArray samples(int(W * H), '\0');
    for (uint32_t r = 0; r < H; ++r)
        for (uint16_t b = 0; b < W; ++b)
            samples[int(r * W + b)] = char(20 + (r * 200 / H + b + frame * 7) % 230);
    return frameRecords(beamHeader(frame, W, H, workCycle), samples, W);
}

inline QByteArray beamRecording(int frames, float workCycle = 0.1f, uint32_t firstFrame = 1)
{
    QByteArray bytes;
    for (int f = 0; f < frames; ++f)
        bytes += beamFrame(firstFrame + uint32_t(f), 64, 100, workCycle);
    return bytes;
}

// A device-formed compressed frame (3 PNG, 4 JPEG) of a grey picture,
// 200 bytes a packet; dataHeight holds the picture's byte count.
inline QByteArray imageFrame(uint32_t frame, int packType, const QImage& picture, QList<int> lost = {})
{
    const QByteArray file = ::encodeImage(picture, packType == VoDovuzidEVE::PacketType::SectorPng ? "PNG" : "JPEG");
    packageInfo h = beamHeader(frame, 200, 0);
    h.packType = uint8_t(packType);
    h.dataHeight = uint32_t(file.size());
    return frameRecords(h, file, 200, lost);
}

using rectest::readAll;
using rectest::writeFile;

// What ffprobe reads from a video's first stream: nb_read_frames,
// r_frame_rate, width, height; empty when ffprobe is missing or fails.
inline QMap<QString, QString> probeVideo(const QString& path)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    QMap<QString, QString> fields;
    if (ffprobe.isEmpty())
        return fields;
    QProcess p;
    p.start(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=nb_read_frames,r_frame_rate,width,height", "-of", "default=nw=1", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return fields;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            fields[line.left(eq)] = line.mid(eq + 1).trimmed();
    }
    return fields;
}

// A rational "num/den" as a number.
inline double rateOf(const QString& rational)
{
    const QStringList parts = rational.split('/');
    return parts.size() == 2 && parts[1].toDouble() != 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

// While it lives, files this process writes cannot grow past `bytes`: a
// full disk for one process, without privileges. Writes beyond fail with
// EFBIG instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace exporttest
