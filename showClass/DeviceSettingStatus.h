#pragma once

#include <cstdint>

#include <QMetaType>

// One complete set of the head's settings as the head lays it out: 100 bytes,
// packed, little-endian. Travels by value in queued signals.
#pragma pack(push, 1)
struct deviceSettingStatus {
    uint8_t  reserved0[2] = {};
    uint8_t  syncMode = 0;
    uint8_t  power = 0;
    float    period = 0;        // work cycle, s
    float    minDis = 0;        // m
    float    maxDis = 0;        // m
    uint8_t  sigMode = 0;
    uint8_t  tvg = 0;
    uint8_t  dataSource = 0;
    uint8_t  winFunc = 0;
    uint8_t  reserved20[4] = {};
    float    speed = 0;         // sound velocity, m/s
    float    tvgA = 0;
    float    tvgB = 0;
    float    tvgC = 0;
    float    horAngleReso = 0;
    float    disReso = 0;
    uint8_t  luminance = 0;
    uint8_t  startStatus = 0;   // 1 started, 0 stopped
    uint8_t  ip[4] = {};        // data destination, first dotted number first
    uint16_t port = 0;          // data destination UDP port
    float    phaseAngle = 0;
    uint8_t  phaseMode = 0;
    uint8_t  workMode = 0;
    uint8_t  reserved62[38] = {};
};
#pragma pack(pop)

static_assert(sizeof(deviceSettingStatus) == 100, "deviceSettingStatus is the head's 100-byte record");

Q_DECLARE_METATYPE(deviceSettingStatus)
