#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

// What `orv-convert info` tells of one recording: its frames as the
// recording index finds them, described by the header of each frame's first
// packet.
struct RecordingSummary {
    uint64_t size = 0;
    uint64_t packets = 0;
    uint32_t trailingBytes = 0; // a partial packet at the end
    uint64_t frames = 0;
    uint64_t completeFrames = 0; // as many packets as their header announces
    QMap<int, uint64_t> packTypes;  // packType -> frames
    QMap<int, uint64_t> dataWidths; // dataWidth code -> frames
    QStringList imageSizes;         // "beams x rows" of beam and image data
    QString device;
    uint64_t firstTime = 0; // utcTime, milliseconds since 1970 UTC
    uint64_t lastTime = 0;
    uint32_t firstFrame = 0;
    uint32_t lastFrame = 0;
    float minWorkCycle = 0;
    float maxWorkCycle = 0;

    // False with the reason when the file cannot be read.
    static bool read(const QString& path, RecordingSummary& out, QString* error);
    QString text(const QString& path) const;
};
