// MP4 export of arbitrary recording bytes (fuzz::writeRecording), driven as
// the headless converter drives it: the size pass, then every frame formed,
// overlaid and encoded on a small display. The conversion must end by itself
// and leave an output only when it reports none failed.
#include <QFile>

#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "Mp4Conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Mp4Conversion* proc = fuzz::pipeline().mp4.get();

    const QString path = fuzz::writeRecording(data, size, QStringLiteral("video.DB"));
    QString output;
    QString error = QStringLiteral("not reported");
    QObject context;
    QObject::connect(proc, &Mp4Conversion::sigMp4FileDone, &context,
                     [&](const QString&, const QString& out, const QString& why) {
                         output = out;
                         error = why;
                     });
    proc->fStartMp4({path});
    // Each step takes at least one packet: a recording of at most a few
    // hundred packets ends well within this bound.
    for (int steps = 0; proc->isConvertingMp4(); ++steps) {
        if (steps > 1000000)
            std::abort();
        proc->fMp4Step();
    }
    const bool written = !output.isEmpty() && QFile::exists(output);
    if (error.isEmpty() != written)
        std::abort();
    if (written)
        QFile::remove(output);
    return 0;
}
