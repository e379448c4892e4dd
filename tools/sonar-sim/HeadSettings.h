#pragma once

#include <cstdint>
#include <string>

// One complete set of the head's settings: what the command channel changed
// and what the data headers echo. Plain value, copied to the streamer.
struct HeadSettings {
    // Echoed in every packet header
    uint8_t syncModel = 0;
    uint8_t power = 255;
    uint8_t sigModel = 0;
    uint8_t TVGSet = 0;
    uint8_t windowFunc = 0;
    uint8_t brightness = 17;
    uint8_t dynImprove = 0;
    uint8_t aesaMode = 0;
    uint8_t workMode = 0;
    uint32_t syncDelay = 0;
    float workCycle = 0.1f;      // as set; 0 = automatic
    float maxDist = 50.0f;
    float distReso = 0.0f;       // as set; 0 = range / rows
    float angleReso = 0.0f;      // as set by the station; 0 = opening angle from the options
    float verAngle = 20.0f;
    float soundSpeed = 1500.0f;
    float tvgA = 0.0f, tvgB = 20.0f, tvgC = 0.0f;
    float gamma = 1.0f;
    float trx25DDirection = 0.0f;

    // Stream control
    bool started = false;
    bool udpUpload = true;
    bool passive = false;
    uint8_t dataSource = 0;
    uint32_t destAddress = 0;    // host order
    uint16_t destPort = 0;
    float doaFrequency = 37500.0f;
    int64_t utcOffsetMs = 0;     // station time minus local time, after a time service
    uint32_t pressureZeroCount = 0; // bumped by each zeroing; the streamer re-zeroes its depth

    // Fixed by the command line
    std::string deviceName;
    int beams = 256;
    int rows = 500;
    int sampleBits = 8;
    float opening = 120.0f;
    int channels = 32;
    int demodRows = 512;
    int doaBins = 256;
    int fanHeight = 400;
    float modeMaxRange = 120.0f;

    bool streaming() const { return started && udpUpload && destPort != 0; }

    // Rows of a beam frame: range / resolution when a resolution was set,
    // the configured count otherwise.
    int beamRows() const;
    // Metres per row as the header reports it.
    float rowResolution() const;
    // Value of the horAngleReso header field.
    float headerAngle() const;
    // Opening angle of the fan in degrees.
    float openingAngle() const;
    // Ping period in seconds: the set cycle, at least the two-way travel
    // time of the range; automatic picks a little more than that.
    float effectiveCycle() const;
};
