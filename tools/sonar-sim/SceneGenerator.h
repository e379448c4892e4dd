#pragma once

#include "HeadSettings.h"

#include <packageInfo.h>

#include <QByteArray>

#include <cstdint>
#include <random>
#include <vector>

// One frame ready to be cut into packets: the frame-level header fields and
// the payload. Packet k carries payload bytes [k*slice, (k+1)*slice).
struct FramePlan {
    VoDovuzidEVE::packageInfo header;
    const uint8_t* payload = nullptr;
    std::size_t payloadBytes = 0;
    std::size_t slice = 0;
    int packets = 0;
    int rowsPerPacket = 0;
};

// A point target seen by the head: position in metres (x to the right,
// y ahead) and echo strength.
struct SceneTarget {
    float x = 0, y = 0;
    uint8_t strength = 0;
};

// Synthetic sonar scene: a seabed return with rocks and their shadows,
// speckle and range fall-off (precomputed in a few variants per geometry),
// plus point targets that move, drawn per frame. Forms every packet type's
// payload from it. Used by the streamer thread only.
class SceneGenerator {
public:
    explicit SceneGenerator(uint32_t seed);

    // Builds the frame of the current data type for time t (seconds).
    FramePlan& build(const HeadSettings& s, double t);

    static constexpr int kVariants = 4;
    static constexpr int kMaxDevicePixels = 1280000;

private:
    struct Geometry {
        int beams = 0, rows = 0;
        float opening = 0, range = 0;
        bool operator==(const Geometry& o) const
        {
            return beams == o.beams && rows == o.rows && opening == o.opening && range == o.range;
        }
    };
    struct FanGeometry {
        Geometry beam;
        int height = 0, width = 0;
        float opening = 0;
        bool operator==(const FanGeometry& o) const
        {
            return beam == o.beam && height == o.height && width == o.width && opening == o.opening;
        }
    };

    void prepareScene(const Geometry& g);
    void prepareFan(const FanGeometry& f);
    void drawTargets(const HeadSettings& s, double t);
    void fillHeader(const HeadSettings& s);

    void buildBeams(const HeadSettings& s);
    void buildFanRaw(const HeadSettings& s);
    void buildCompressed(const HeadSettings& s, bool png);
    void buildDemodulation(const HeadSettings& s, double t);
    void buildDoa(const HeadSettings& s, double t);

    void renderFan();

    std::mt19937 m_rng;
    Geometry m_geometry;
    FanGeometry m_fan;
    std::vector<uint16_t> m_variants;   // kVariants frames of rows x beams, 0..65535
    std::vector<uint16_t> m_work;       // this frame's beam intensities
    std::vector<int32_t> m_fanLut;      // per fan pixel: index into m_work, or -1
    std::vector<uint8_t> m_fanPixels;   // fan image, 8 bit
    std::vector<uint8_t> m_payload;     // packet payload of this frame
    QByteArray m_encoded;
    std::vector<SceneTarget> m_targets;
    uint32_t m_frameNumber = 0;
    FramePlan m_plan;
};
