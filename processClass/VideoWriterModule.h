#pragma once

#include <QString>

#include <memory>

class VideoEncoder;

// The video writer module (orv-videowriter.so, processClass/videoio/): the
// only part of the station that links OpenCV's video I/O, which with its
// image codecs brings some 170 libraries (FFmpeg, GDAL, GDCM, Poppler ...)
// and about 50 MiB. Loaded the first time an encoder is asked for (a
// conversion, the window video, the H.264 probe), once for every thread, and
// kept loaded. Looked for where it is installed beside the station's
// executables (<bindir>/../<libdir>/orvstation), then, for the build tree's
// own executables only, where the build tree has it.
class VideoWriterModule
{
public:
    // A new encoder, not open; null, with the reason in *error, when the
    // module cannot be found or loaded (logged once in orv.export).
    static std::unique_ptr<VideoEncoder> createEncoder(QString* error = nullptr);
    // Loads the module unless that was tried already; false with the reason.
    static bool load(QString* error = nullptr);
    // For tests: from now on look in `folder` alone (empty: in the usual
    // places), as if nothing had been loaded yet. A module loaded before
    // stays mapped, and encoders made from it stay valid.
    static void searchOnlyIn(const QString& folder);
};
