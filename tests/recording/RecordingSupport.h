#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "RecordingFile.h"
#include "Wait.h"
#include "packageInfo.h"

namespace rectest {

constexpr std::size_t kPacket = RecordingFile::kPacketSize;

// One datagram as a head sends it: header (frame serial, packet index, packets
// per frame, work cycle) and `length - 256` payload bytes that tell the packet
// apart (never zero), so that a recording's content can be checked byte by byte.
inline QByteArray datagram(uint32_t frameSerial, uint16_t packetIndex, uint16_t packetsPerFrame,
                           std::size_t length = kPacket, float workCycle = 0.1f)
{
    VoDovuzidEVE::packageInfo h;
    h.packType = 0;
    h.dataWidth = 0;
    h.numPerRow = 16;
    h.rowNumPerPack = 1;
    h.packSerialNum = packetIndex;
    h.packNumPerFrame = packetsPerFrame;
    h.frameSerialNum = frameSerial;
    h.workCycle = workCycle;
    QByteArray d(int(length), '\0');
    h.encode(d.data());
    for (std::size_t i = VoDovuzidEVE::packageInfo::kSize; i < length; ++i)
        d[int(i)] = char(1 + (frameSerial * 31 + packetIndex * 7 + i) % 250);
    return d;
}

// The 5800-byte record a datagram becomes in a recording.
inline QByteArray record(const QByteArray& datagram)
{
    QByteArray r = datagram.left(int(kPacket));
    r.append(QByteArray(int(kPacket) - r.size(), '\0'));
    return r;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A file of `frames` frames of `packets` records each, serials from `firstSerial`.
inline QByteArray recording(int frames, int packets, uint32_t firstSerial = 1, float workCycle = 0.1f)
{
    QByteArray bytes;
    for (int f = 0; f < frames; ++f)
        for (int p = 0; p < packets; ++p)
            bytes += record(datagram(firstSerial + uint32_t(f), uint16_t(p), uint16_t(packets), kPacket, workCycle));
    return bytes;
}

} // namespace rectest
