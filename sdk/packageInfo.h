#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "VoDovuzidEVE_export.h"

namespace VoDovuzidEVE {

// Header of every sonar data packet and descriptor of every frame: 256 bytes,
// packed, little-endian on the wire. Several members are unaligned (workCycle
// at 109, TVGA at 121, utcTime at 148), so the record is never overlaid on a
// datagram: decode() and encode() move it field by field.
#pragma pack(push, 1)
struct packageInfo {
    uint8_t  packType = 0;             //   0
    uint8_t  dataWidth = 0;            //   1
    uint32_t packTime1 = 0;            //   2
    uint16_t packTime2 = 0;            //   6
    uint16_t numPerRow = 0;            //   8
    uint16_t numPerCol = 0;            //  10
    uint16_t rowNumPerPack = 0;        //  12
    uint16_t rowSerialNum = 0;         //  14
    uint16_t packSerialNum = 0;        //  16
    uint16_t packNumPerFrame = 0;      //  18
    uint32_t frameSerialNum = 0;       //  20
    uint8_t  reserved24[8] = {};       //  24
    char     deviceName[15] = {};      //  32
    uint8_t  workMode = 0;             //  47
    float    acousticVelocity = 0;     //  48
    uint32_t dataHeight = 0;           //  52
    float    maxDist = 0;              //  56
    float    distReso = 0;             //  60
    float    horAngleReso = 0;         //  64
    float    verAngleReso = 0;         //  68
    float    longitude = 0;            //  72
    float    latitude = 0;             //  76
    float    altitude = 0;             //  80
    float    status = 0;               //  84
    float    yaw = 0;                  //  88
    float    pitch = 0;                //  92
    float    roll = 0;                 //  96
    float    speed = 0;                // 100
    float    direction = 0;            // 104
    uint8_t  syncModel = 0;            // 108
    float    workCycle = 0;            // 109
    uint8_t  power = 0;                // 113
    uint8_t  sigModel = 0;             // 114
    uint8_t  TVGSet = 0;               // 115
    uint32_t syncDelay = 0;            // 116
    uint8_t  windowFunc = 0;           // 120
    float    TVGA = 0;                 // 121
    float    TVGB = 0;                 // 125
    float    TVGC = 0;                 // 129
    uint8_t  brightness = 0;           // 133
    uint8_t  dynImprove = 0;           // 134
    uint8_t  aesaMode = 0;             // 135
    float    press = 0;                // 136
    float    temp1 = 0;                // 140
    float    temp2 = 0;                // 144
    uint64_t utcTime = 0;              // 148
    uint8_t  reserved156[12] = {};     // 156
    float    gamma = 0;                // 168
    uint8_t  reserved172[4] = {};      // 172
    float    doaFreq = 0;              // 176
    float    doaFregValue = 0;         // 180
    float    doa = 0;                  // 184
    float    doaValue = 0;             // 188
    float    trx25DDirectionAngle = 0; // 192
    uint8_t  reserved196[60] = {};     // 196

    static constexpr std::size_t kSize = 256;

    // Reads the first 256 bytes of a datagram; every field little-endian.
    VODOVUZIDEVE_EXPORT static packageInfo decode(const void* bytes);
    // Writes the record as 256 little-endian bytes.
    VODOVUZIDEVE_EXPORT void encode(void* bytes) const;
    // The device name up to its first zero byte, at most 15 bytes (UTF-8).
    VODOVUZIDEVE_EXPORT std::string deviceNameText() const;
};
#pragma pack(pop)

static_assert(sizeof(packageInfo) == packageInfo::kSize, "packageInfo must be exactly 256 bytes");

// What a packet's payload holds (byte 0, packType). Values above Doa are
// carried and recorded but not imaged. Unscoped so that it compares with the
// header's byte; write it qualified: PacketType::BeamData.
enum PacketType : uint8_t {
    BeamData = 0,     // rows of numPerRow beam samples; the station forms the fan
    Demodulation = 1, // rows of numPerRow channel samples
    SectorRaw = 2,    // fan image formed by the head, uncompressed, apex in row 0
    SectorPng = 3,    // the same as a PNG file; obstacle-avoidance text may follow it
    SectorJpeg = 4,   // the same as a JPEG file; a frame with packets missing is dropped
    Doa = 5,          // direction-of-arrival spectra: four arrays of numPerRow floats
};

// Fixed size of one packet slot everywhere in the station (receiver, ring,
// assembler, recordings).
constexpr std::size_t kPacketSize = 5800;
constexpr std::size_t kPayloadPerPacket = kPacketSize - packageInfo::kSize;
// Slots of the packet ring, and the most packets one frame may have.
constexpr std::size_t kFrameSlots = 12000;
// Capacity of one frame buffer: a whole ring of slots.
constexpr std::size_t kFrameBufferSize = kPacketSize * kFrameSlots;
// One device record: the discovery answer and the configuration the head keeps.
constexpr std::size_t kDeviceRecordSize = 896;

// Bytes per sample of a dataWidth code; -1 for a code the station does not know.
VODOVUZIDEVE_EXPORT int bytesPerSample(uint8_t dataWidth);

// Where one packet's payload goes in its frame.
struct PacketPlacement {
    bool valid = false;          // false: unknown width, or it does not fit a slot or the frame buffer
    std::size_t length = 0;      // payload bytes in this packet, starting at datagram byte 256
    std::size_t offset = 0;      // byte offset of that payload in the frame
    std::size_t frameSize = 0;   // bytes of the complete frame
};
VODOVUZIDEVE_EXPORT PacketPlacement placePacket(const packageInfo& info);

// Rows of a beam-data or device-image frame: dataHeight, or
// packNumPerFrame x rowNumPerPack when dataHeight is 0.
VODOVUZIDEVE_EXPORT uint32_t frameRows(const packageInfo& info);

// Horizontal opening angle with the per-beam rule: a value below 3 is degrees
// per beam and stands for numPerRow x horAngleReso.
VODOVUZIDEVE_EXPORT double openingAngle(const packageInfo& info);

} // namespace VoDovuzidEVE
