// A recording opened for playback: the frame index of arbitrary file bytes
// (fuzz::writeRecording), the first frame shown while paused, then frames
// chosen with the go-to rules (the second, the last, one before the first and
// one past the end, which wrap), each pushed into the ring by the playback
// thread and drawn by the frame pipeline on a small display.
//
// Playback is built once per process, beside the shared worker (fuzz::pipeline()).
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <memory>

#include "FileRead.h"
#include "FuzzSupport.h"
#include "InformationCenter.h"
#include "PacketRing.h"
#include "Processing.h"

namespace {

// Waits for the playback thread's next report, drawing what it pushed
// meanwhile. A playback that reports nothing within the limit has hung.
template <typename Done>
void waitFor(Done done, PacketRing& ring, Processing& proc)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        while (ring.displayHasData())
            proc.fTakePacket();
        QCoreApplication::processEvents();
        if (clock.elapsed() > 10000)
            std::abort();
        QThread::usleep(200);
    }
    while (ring.displayHasData())
        proc.fTakePacket();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::Pipeline& p = fuzz::pipeline();
    InformationCenter& info = p.info;
    PacketRing* ring = p.ring.get();
    Processing* proc = p.proc.get();
    static auto reader = std::make_unique<FileRead>(ring);
    static int totals = 0;
    static int shown = 0;
    static int lastShown = -1;
    // The reports come from the playback thread: queued to this one.
    static const bool connected = [&info] {
        QObject::connect(reader.get(), &FileRead::totalFrame, &info, [](const QString&) { ++totals; });
        QObject::connect(reader.get(), &FileRead::curFrame, &info, [](const QString& k) {
            ++shown;
            lastShown = k.toInt();
        });
        return true;
    }();
    (void)connected;

    const QString path = fuzz::writeRecording(data, size, QStringLiteral("playback.DB"));
    reader->setPaused(true);
    const int totalsBefore = totals;
    if (!reader->openPlayback(path))
        std::abort(); // the file was just written
    waitFor([&] { return totals > totalsBefore; }, *ring, *proc);

    const int frames = reader->frameCount();
    if (frames > 0) {
        waitFor([&] { return shown > 0 && lastShown == 0; }, *ring, *proc);
        const int requests[][2] = {{1, frames > 1 ? 1 : 0}, {frames - 1, frames - 1}, {-1, frames - 1}, {frames, 0}};
        for (const auto& [request, expected] : requests) {
            const int before = shown;
            reader->gotoFrame(request);
            waitFor([&] { return shown > before; }, *ring, *proc);
            if (lastShown != expected)
                std::abort();
        }
    }
    reader->stopPlayback();
    QCoreApplication::processEvents(); // reports still queued from this input
    shown = 0;
    lastShown = -1;
    return 0;
}
