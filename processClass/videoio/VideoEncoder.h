#pragma once

#include <opencv2/core/mat.hpp>

#include <string>

// An MP4 encoder: OpenCV's video writer with its FFmpeg back end, as the
// module orv-videowriter implements it. The station reaches OpenCV's video
// I/O only through this, so that the libraries it brings (FFmpeg, and
// through OpenCV's image codecs GDAL, GDCM, Poppler ...) are loaded when a
// video is first written, not by every station at start-up
// (VideoWriterModule loads the module).
class VideoEncoder
{
public:
    virtual ~VideoEncoder() = default;

    // Opens `path` (the file name's bytes) for 8-bit BGR frames of
    // width x height at `fps` with the codec `fourcc`. False when the writer
    // refuses (codec, rate or size); an earlier file is closed first.
    virtual bool open(const std::string& path, int fourcc, double fps, int width, int height) = 0;
    // Encodes one frame of the opened size. A frame the writer cannot take
    // is lost without a report, as with OpenCV's writer itself: the caller
    // checks the closed file.
    virtual void write(const cv::Mat& bgr) = 0;
    // Finishes and closes the file.
    virtual void release() = 0;

    static constexpr int fourcc(char a, char b, char c, char d)
    {
        return int(unsigned(a) & 255u) | int((unsigned(b) & 255u) << 8) | int((unsigned(c) & 255u) << 16) |
               int((unsigned(d) & 255u) << 24);
    }
};

// The module's one entry, looked up by name (kVideoEncoderFactoryName): a
// new encoder, not open, owned by the caller. The number in the name keeps a
// module built for another version of this interface from being used.
extern "C" __attribute__((visibility("default"))) VideoEncoder* orvCreateVideoEncoder1();
using VideoEncoderFactory = decltype(&orvCreateVideoEncoder1);
inline constexpr char kVideoEncoderFactoryName[] = "orvCreateVideoEncoder1";
