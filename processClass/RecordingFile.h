#pragma once

// The recording file (".DB") layout in one place, for the recorder (FileSave),
// playback (FileRead), the exporters and command-line tools. Plain C++ and
// POSIX file calls, no Qt.
//
// Layout:
// - No file header, index or trailer: the first byte of the file is the first
//   byte of the first packet.
// - Every packet is one record of exactly kPacketSize = 5800 bytes: the UDP
//   datagram as received, beginning with its 256-byte packageInfo header,
//   zero-filled after the datagram's end.
// - A frame is a run of consecutive packets whose frameSerialNum (unsigned
//   32-bit little-endian at byte 20 of the packet) is equal. The first packet
//   of a file always starts a frame, whatever its serial (also 0).
// - Frames follow one another with nothing between them; a recorder writes
//   whole frames only.
// - A recording is split into files: a file is closed after the frame whose
//   writing brings it to kRolloverBytes (500 MiB) or more, and the recording
//   continues in continuationName(first, 1), (first, 2), ...: survey.DB,
//   survey_1.DB, survey_2.DB, ... in the same folder.
// - A file whose length is not a multiple of 5800 ends in a partial packet
//   (an interrupted copy, a full disk); readers ignore those trailing bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packageInfo.h"

namespace RecordingFile {

constexpr std::size_t kPacketSize = VoDovuzidEVE::kPacketSize;
constexpr std::uint64_t kRolloverBytes = 524288000; // 500 MiB
constexpr std::size_t kFrameSerialOffset = 20;      // uint32, little-endian
constexpr std::size_t kWorkCycleOffset = 109;       // float32, little-endian, seconds per frame

// frameSerialNum of a packet record (at least kFrameSerialOffset + 4 bytes).
std::uint32_t frameSerialOf(const std::uint8_t* packet);
// workCycle header field of a packet record (at least kWorkCycleOffset + 4 bytes).
float workCycleOf(const std::uint8_t* packet);

// Name of continuation file `index` (1, 2, ...) of a recording whose first
// file is `firstPath`: a ".DB" suffix (any letter case) is cut off and
// "_<index>" inserted before it, ".DB" being used when the name had none.
// continuationName("a/survey.DB", 10) == "a/survey_10.DB".
std::string continuationName(const std::string& firstPath, int index);

} // namespace RecordingFile

// One frame of a recording file.
struct RecordingFrame {
    std::uint64_t offset = 0;      // byte offset of its first packet
    std::uint32_t packetCount = 0; // whole packets in the run
    std::uint32_t frameSerial = 0; // frameSerialNum of its packets
};

// The frames of one recording file, found by the run-of-equal-serial rule.
// Reads the file sequentially in blocks of about 1 MiB, once; nothing but the
// headers' serials is interpreted. (Reading only the 4 serial bytes of each
// packet with one pread each was measured 4 times slower from the page cache
// and no faster from the disk, where the kernel reads whole pages anyway.)
class RecordingIndex
{
public:
    // Scans the whole file open for reading on fd, from offset 0 (with
    // pread, so the descriptor's own position is left alone). False, with
    // the system's reason in *error, when a read fails; the frames found
    // before the failure are kept.
    bool scan(int fd, std::string* error = nullptr);
    // Opens path, scans it and closes it again.
    bool scanFile(const std::string& path, std::string* error = nullptr);
    // Scans bytes in memory, as if they were a file's content.
    void scanBytes(const std::uint8_t* data, std::size_t size);

    const std::vector<RecordingFrame>& frames() const { return m_frames; }
    std::size_t frameCount() const { return m_frames.size(); }
    std::uint64_t fileSize() const { return m_fileSize; }
    std::uint64_t wholePackets() const { return m_fileSize / RecordingFile::kPacketSize; }
    // Bytes of a partial packet at the end of the file (0 when none).
    std::uint32_t trailingBytes() const { return std::uint32_t(m_fileSize % RecordingFile::kPacketSize); }
    // workCycle of the file's first packet; 0 when the file holds no whole packet.
    float firstWorkCycle() const { return m_firstWorkCycle; }

    // Bytes the block reads of scan() ask for at a time: a whole number of
    // packets, about 1 MiB (larger blocks measured slower: the block no
    // longer stays in the CPU's cache between the read and the scan).
    static constexpr std::size_t kScanBlockBytes = RecordingFile::kPacketSize * 181;

private:
    void reset();
    // Adds count whole packets that start at file offset `offset`.
    void addPackets(const std::uint8_t* packets, std::size_t count, std::uint64_t offset);

    std::vector<RecordingFrame> m_frames;
    std::uint64_t m_fileSize = 0;
    float m_firstWorkCycle = 0;
};
