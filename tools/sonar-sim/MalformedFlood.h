#pragma once

#include <QByteArray>

#include <packageInfo.h>

#include <cstddef>
#include <cstdint>
#include <random>

// Datagrams that no sane head sends, for robustness runs of the station:
// random headers of every packet type and data-width code with huge row and
// packet counts, NaN and infinite ranges and angles, empty, truncated and
// over-long datagrams, and PNG/JPEG frames whose file is broken and whose
// obstacle-avoidance block claims more targets than it holds. Used by the
// streamer thread only.
class MalformedFlood {
public:
    // Longest datagram it makes; the buffer passed to next() must hold it.
    static constexpr std::size_t kMaxDatagram = 9000;

    explicit MalformedFlood(uint32_t seed);

    // Writes the next datagram into out and returns its length (0 for an
    // empty datagram).
    std::size_t next(uint8_t* out);

private:
    std::size_t randomHeader(uint8_t* out);
    std::size_t poisonedBeamPacket(uint8_t* out);
    std::size_t brokenCompressedPacket(uint8_t* out);
    std::size_t randomBytes(uint8_t* out, std::size_t length);

    uint32_t anyU32();
    uint16_t countU16();
    float oddFloat();
    uint8_t dataWidthCode();

    std::mt19937 m_rng;
    QByteArray m_png;
    QByteArray m_jpeg;
    // The compressed frame being sent, packet by packet.
    QByteArray m_file;
    uint32_t m_fileFrame = 0;
    uint16_t m_filePacket = 0;
    uint16_t m_filePackets = 0;
    uint8_t m_fileType = VoDovuzidEVE::PacketType::SectorPng;
    uint32_t m_fileClaim = 0;
};
