// The PNG/JPEG path of the frame former and the display composer: a
// compressed-image frame whose file (and the avoidance block after it) is
// the input. The first 8 bytes choose
// the packet type, the length the header announces, the opening angle and
// the settings; the rest is the frame's payload.
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "FrameComposer.h"
#include "FrameFormer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    fuzz::initialiseQt();
    // Built once, as in fuzz_frames.
    static FrameFormer former;
    static FrameComposer composer(FrameComposer::Output::Display);
    DisplaySettings s = fuzz::smallDisplay();
    s.avoidCollision = data[0] & 0x02;
    s.mirrorVec = data[0] & 0x04;
    former.setSettings(s);
    composer.setSettings(s);

    VoDovuzidEVE::packageInfo h;
    h.packType = data[0] & 0x01 ? VoDovuzidEVE::PacketType::SectorJpeg : VoDovuzidEVE::PacketType::SectorPng;
    uint32_t announced = 0;
    std::memcpy(&announced, data + 1, sizeof announced);
    const std::size_t payload = size - 8;
    // Mostly the true length, sometimes a lie.
    h.dataHeight = data[5] & 0x80 ? announced : uint32_t(payload);
    static const float angles[] = {120.f, 60.f, 360.f, 0.5f, 200.f, 180.f, 1e30f, -1.f};
    h.horAngleReso = angles[data[6] % 8];
    h.maxDist = float(data[7]);
    h.numPerRow = uint16_t(std::min<std::size_t>(payload, 5544));
    h.rowNumPerPack = 1;
    h.packNumPerFrame = uint16_t(h.numPerRow ? (payload + h.numPerRow - 1) / h.numPerRow : 1);
    if (former.form(h, data + 8, payload))
        composer.compose(former.image(), former.header());
    return 0;
}
