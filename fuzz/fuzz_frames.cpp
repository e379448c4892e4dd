// A datagram sequence through the receiver's slot rule, the packet ring, the
// frame assembler and the frame pipeline, for every packet type, on a small
// display; the shown frames' headers go into the state model as in the
// station. The first byte chooses the display settings, posted as the
// interface posts them; the rest is datagrams
// (fuzz::Chunks framing).
//
// The worker and its ring are built once (fuzz::pipeline()). Each input starts with the assembler empty (a one-packet frame of
// a type that forms nothing closes whatever the last input left).
#include <memory>

#include "FuzzSupport.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "Processing.h"
#include "UdpReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::Pipeline& p = fuzz::pipeline();
    InformationCenter& info = p.info;
    PacketRing* ring = p.ring.get();
    Processing* proc = p.proc.get();
    static const bool connected =
        bool(QObject::connect(proc, &Processing::sig_packageInfo, &info, &InformationCenter::updateFromPackageInfo));
    (void)connected;

    VoDovuzidEVE::packageInfo reset;
    reset.packType = 255;
    reset.packNumPerFrame = 1;
    uint8_t resetSlot[VoDovuzidEVE::packageInfo::kSize];
    reset.encode(resetSlot);
    ring->push(resetSlot, sizeof resetSlot);
    while (ring->displayHasData())
        proc->fTakePacket();

    const uint8_t flags = data[0];
    DisplaySettings s = fuzz::smallDisplay();
    s.mirrorHor = flags & 0x01;
    s.mirrorVec = flags & 0x02;
    s.avoidCollision = flags & 0x04;
    s.screenProjection = flags & 0x08;
    s.projectionWidth = 100;
    s.projectionHeight = 80;
    s.demodulation = flags & 0x10;
    s.readingFile = flags & 0x20;
    s.mixCount = 1 + (flags >> 6) % 3;
    proc->post(s, Processing::RedrawDisplay | Processing::RedrawProjection);
    QCoreApplication::processEvents();

    fuzz::Chunks datagrams(data + 1, size - 1);
    const uint8_t* datagram = nullptr;
    std::size_t length = 0;
    while (datagrams.next(datagram, length, 9000)) {
        if (UdpReceiver::fitsSlot(long(length)))
            ring->push(datagram, length);
        while (ring->displayHasData())
            proc->fTakePacket();
    }
    QCoreApplication::processEvents();
    return 0;
}
