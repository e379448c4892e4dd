/*
 * Builds the report of orv-convert info. read has RecordingIndex scan the file for sizes and
 * frames, then seeks to each frame's offset and decodes the packet header found there. From those
 * headers it tallies types, widths, image sizes, times, frame numbers and work cycles, and text
 * turns the fields into aligned lines.
 */
#include "RecordingSummary.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

#include "RecordingFile.h"
#include "packageInfo.h"

namespace {

using VoDovuzidEVE::PacketType;

QString typeName(int packType)
{
    switch (packType) {
    case PacketType::BeamData: return QStringLiteral("beam data");
    case PacketType::Demodulation: return QStringLiteral("demodulation");
    case PacketType::SectorRaw: return QStringLiteral("device image");
    case PacketType::SectorPng: return QStringLiteral("PNG image");
    case PacketType::SectorJpeg: return QStringLiteral("JPEG image");
    case PacketType::Doa: return QStringLiteral("direction of arrival");
    default: return QStringLiteral("unknown");
    }
}

QString timeText(uint64_t utcMs)
{
    // fromMSecsSinceEpoch gives local time, so the printed times are in the machine's time zone
    // although utcTime counts UTC milliseconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(utcMs))
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// Decimal megabytes: 12345678 bytes gives "12.3 MB (12345678 bytes)".
QString megabytes(uint64_t bytes)
{
    return QStringLiteral("%1 MB (%2 bytes)").arg(double(bytes) / 1e6, 0, 'f', 1).arg(bytes);
}

} // namespace

bool RecordingSummary::read(const QString& path, RecordingSummary& out, QString* error)
{
    // Reset so no earlier recording's figures remain; a failure partway through still leaves out
    // partly filled.
    out = RecordingSummary();
    RecordingIndex index;
    std::string reason;
    // QFile::encodeName gives the path in the file system's encoding for the std::string
    // interface.
    if (!index.scanFile(QFile::encodeName(path).toStdString(), &reason)) {
        *error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    out.size = index.fileSize();
    out.packets = index.wholePackets();
    out.trailingBytes = index.trailingBytes();
    out.frames = index.frameCount();
    bool first = true;
    char bytes[VoDovuzidEVE::packageInfo::kSize];
    for (const RecordingFrame& frame : index.frames()) {
        // Reads only the header bytes at each frame start; one failed seek or short read fails the
        // whole summary.
        if (!file.seek(qint64(frame.offset)) || file.read(bytes, sizeof bytes) != qint64(sizeof bytes)) {
            *error = file.errorString();
            return false;
        }
        const VoDovuzidEVE::packageInfo h = VoDovuzidEVE::packageInfo::decode(bytes);
        // A frame is complete when the index counted as many packets as its header announces.
        if (frame.packetCount == h.packNumPerFrame)
            ++out.completeFrames;
        ++out.packTypes[h.packType];
        ++out.dataWidths[h.dataWidth];
        // PNG and JPEG frames are compressed and have no beams x rows, and text shows "compressed
        // images" when no other kind was seen. Distinct sizes keep the order in which they were
        // first seen.
        if (h.packType != PacketType::SectorPng && h.packType != PacketType::SectorJpeg) {
            const QString dims = QStringLiteral("%1 x %2").arg(h.numPerRow).arg(VoDovuzidEVE::frameRows(h));
            if (!out.imageSizes.contains(dims))
                out.imageSizes << dims;
        }
        // The first frame sets the starting values so min and max compare against a real cycle
        // rather than the default 0.
        if (first) {
            out.device = QString::fromUtf8(h.deviceNameText().c_str());
            out.firstTime = h.utcTime;
            out.firstFrame = h.frameSerialNum;
            out.minWorkCycle = out.maxWorkCycle = h.workCycle;
            first = false;
        }
        out.lastTime = h.utcTime;
        out.lastFrame = h.frameSerialNum;
        const float cycle = h.workCycle; // a packed field: no reference to it
        out.minWorkCycle = std::min(out.minWorkCycle, cycle);
        out.maxWorkCycle = std::max(out.maxWorkCycle, cycle);
    }
    return true;
}

QString RecordingSummary::text(const QString& path) const
{
    QStringList lines{path};
    auto row = [&lines](const char* name, const QString& value) {
        // The negative field width left-aligns each name in 16 columns so the values line up.
        lines << QStringLiteral("  %1 %2").arg(QString::fromLatin1(name), -16).arg(value);
    };
    row("size", megabytes(size));
    row("packets", trailingBytes ? QStringLiteral("%1, and a partial packet of %2 bytes at the end")
                                       .arg(packets)
                                       .arg(trailingBytes)
                                 : QString::number(packets));
    row("frames", QStringLiteral("%1 complete of %2").arg(completeFrames).arg(frames));
    QStringList types;
    for (auto it = packTypes.begin(); it != packTypes.end(); ++it)
        types << QStringLiteral("%1 %2 (%3 frames)").arg(it.key()).arg(typeName(it.key())).arg(it.value());
    row("packet types", types.join(QStringLiteral(", ")));
    QStringList widths;
    for (auto it = dataWidths.begin(); it != dataWidths.end(); ++it) {
        // A negative bytesPerSample marks a width code it does not know.
        const int b = VoDovuzidEVE::bytesPerSample(uint8_t(it.key()));
        widths << QStringLiteral("%1 (%2) (%3 frames)")
                      .arg(it.key())
                      .arg(b < 0 ? QStringLiteral("unknown") : QStringLiteral("%1 byte/sample").arg(b))
                      .arg(it.value());
    }
    row("data widths", widths.join(QStringLiteral(", ")));
    // With no frames the times, frame numbers and cycles still hold their defaults, so the report
    // stops after device.
    if (frames == 0) {
        row("device", QStringLiteral("-"));
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    row("device", device.isEmpty() ? QStringLiteral("-") : device);
    row("first frame", QStringLiteral("%1 (number %2)").arg(timeText(firstTime)).arg(firstFrame));
    row("last frame", QStringLiteral("%1 (number %2)").arg(timeText(lastTime)).arg(lastFrame));
    // The difference is taken in uint64_t and read as signed, so a last time earlier than the
    // first shows as negative; 1000 and 61500 ms give 60.500 s.
    row("duration", QStringLiteral("%1 s").arg(double(qint64(lastTime - firstTime)) / 1000.0, 0, 'f', 3));
    row("work cycle", minWorkCycle == maxWorkCycle
                          ? QStringLiteral("%1 s").arg(double(minWorkCycle))
                          : QStringLiteral("%1 to %2 s").arg(double(minWorkCycle)).arg(double(maxWorkCycle)));
    row("beams x rows", imageSizes.isEmpty() ? QStringLiteral("compressed images") : imageSizes.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
