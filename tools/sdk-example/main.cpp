// Decodes a packet header built in memory and prints its placement figures,
// using only the installed device library.
#include <cstdio>
#include <cstring>

#include <VoDovuzidEVE/packageInfo.h>

int main()
{
    VoDovuzidEVE::packageInfo h;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.dataWidth = 1;
    h.numPerRow = 512;
    h.rowNumPerPack = 5;
    h.packSerialNum = 2;
    h.packNumPerFrame = 400;
    h.horAngleReso = 0.25f;
    std::strcpy(h.deviceName, "Example");

    unsigned char wire[VoDovuzidEVE::packageInfo::kSize];
    h.encode(wire);
    const auto back = VoDovuzidEVE::packageInfo::decode(wire);
    const auto place = VoDovuzidEVE::placePacket(back);
    std::printf("%s offset=%zu length=%zu frame=%zu angle=%.1f\n", back.deviceNameText().c_str(),
                place.offset, place.length, place.frameSize, VoDovuzidEVE::openingAngle(back));
    return place.valid ? 0 : 1;
}
