// EVD export of arbitrary recording bytes (fuzz::writeRecording): the
// exporter assembles the frames itself, so every packet type, data width and
// geometry a damaged recording holds reaches the resampling and the writer.
// A conversion that reports success must leave its output, one that fails
// must leave none.
#include <QFile>

#include <atomic>
#include <cstdlib>

#include "FileWriteEchoView.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::initialiseQt();
    const QString path = fuzz::writeRecording(data, size, QStringLiteral("export.DB"));
    FileWriteEchoView exporter;
    const std::atomic<bool> keepGoing{true};
    uint64_t lastProgress = 0;
    const FileWriteEchoView::Result r = exporter.convertFile(
        path, [&](uint64_t bytesRead) { lastProgress = bytesRead; }, keepGoing);
    if (lastProgress > uint64_t(QFile(path).size()))
        std::abort();
    if (r.ok != (!r.output.isEmpty() && QFile::exists(r.output)))
        std::abort();
    if (!r.output.isEmpty())
        QFile::remove(r.output);
    return 0;
}
