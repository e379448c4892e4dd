/*
 * Decodes fields of a packet header from raw bytes, names continuation files, and builds
 * RecordingIndex by grouping consecutive packets of equal serial into frames. scan reads blocks
 * with pread, passes only whole packets to addPackets, and moves any partial-packet remainder to
 * the front of the block for the next read. scanFile and scanBytes both reset first, so an index
 * holds one file at a time.
 */
#include "RecordingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordingFile {

std::uint32_t frameSerialOf(const std::uint8_t* packet)
{
    const std::uint8_t* b = packet + kFrameSerialOffset;
    // Bytes are combined low byte first, so the result is little-endian on any host.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

float workCycleOf(const std::uint8_t* packet)
{
    const std::uint8_t* b = packet + kWorkCycleOffset;
    const std::uint32_t bits =
        std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    float value;
    // memcpy reinterprets the 32 bits as a float without aliasing the integer.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string continuationName(const std::string& firstPath, int index)
{
    std::string base = firstPath;
    std::string suffix = ".DB";
    // Names shorter than three characters get ".DB" appended: "ab" with index 2 gives "ab_2.DB".
    if (base.size() >= 3) {
        const std::string tail = base.substr(base.size() - 3);
        if (tail[0] == '.' && (tail[1] == 'D' || tail[1] == 'd') && (tail[2] == 'B' || tail[2] == 'b')) {
            // The suffix keeps its own letter case: "x.db" with index 1 gives "x_1.db".
            suffix = tail;
            base.resize(base.size() - 3);
        }
    }
    return base + "_" + std::to_string(index) + suffix;
}

} // namespace RecordingFile

void RecordingIndex::reset()
{
    m_frames.clear();
    m_fileSize = 0;
    m_firstWorkCycle = 0;
}

void RecordingIndex::addPackets(const std::uint8_t* packets, std::size_t count, std::uint64_t offset)
{
    using RecordingFile::kPacketSize;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = packets + i * kPacketSize;
        const std::uint32_t serial = RecordingFile::frameSerialOf(p);
        // The first packet always opens a frame, whatever its serial, and alone supplies
        // firstWorkCycle.
        if (m_frames.empty()) {
            m_firstWorkCycle = RecordingFile::workCycleOf(p);
            m_frames.push_back({offset, 1, serial});
        } else if (m_frames.back().frameSerial == serial) {
            ++m_frames.back().packetCount;
        } else {
            // A new frame's offset is the packet's own position: the block offset plus i times
            // kPacketSize.
            m_frames.push_back({offset + i * kPacketSize, 1, serial});
        }
    }
}

void RecordingIndex::scanBytes(const std::uint8_t* data, std::size_t size)
{
    reset();
    m_fileSize = size;
    // A trailing partial packet is left out of the frames but counted in m_fileSize, so
    // trailingBytes reports it.
    addPackets(data, size / RecordingFile::kPacketSize, 0);
}

bool RecordingIndex::scan(int fd, std::string* error)
{
    using RecordingFile::kPacketSize;
    reset();
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kScanBlockBytes]);
    std::uint64_t offset = 0; // file offset of block[0]
    std::size_t filled = 0;   // bytes in block
    for (;;) {
        // Reading at offset + filled appends after the carried remainder.
        const ssize_t n = ::pread(fd, block.get() + filled, kScanBlockBytes - filled, off_t(offset + filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = std::strerror(errno);
            // Bytes read before the failure count as the size, and frames already added stay.
            m_fileSize = offset + filled;
            return false;
        }
        filled += std::size_t(n);
        const bool atEnd = n == 0;
        const std::size_t whole = filled / kPacketSize;
        // Packets are indexed only when the block is full or the file has ended. With 5801 bytes
        // at the end, one packet is added and 1 byte stays.
        if (whole > 0 && (filled == kScanBlockBytes || atEnd)) {
            addPackets(block.get(), whole, offset);
            const std::size_t used = whole * kPacketSize;
            // The partial packet moves to the block start so that the next read completes it.
            std::memmove(block.get(), block.get() + used, filled - used);
            offset += used;
            filled -= used;
        }
        if (atEnd)
            break;
    }
    m_fileSize = offset + filled;
    return true;
}

bool RecordingIndex::scanFile(const std::string& path, std::string* error)
{
    reset();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    const bool ok = scan(fd, error);
    ::close(fd);
    return ok;
}
