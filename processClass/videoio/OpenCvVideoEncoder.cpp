// The video writer module: the one place that links OpenCV's video I/O.
#include <opencv2/videoio.hpp>

#include <memory>

#include "VideoEncoder.h"

namespace {

class OpenCvVideoEncoder final : public VideoEncoder
{
public:
    bool open(const std::string& path, int fourcc, double fps, int width, int height) override
    {
        release();
        try {
            // The FFmpeg back end only: another one would be tried after a
            // failure and might write something else than an MP4 file.
            auto writer = std::make_unique<cv::VideoWriter>(path, cv::CAP_FFMPEG, fourcc, fps,
                                                            cv::Size(width, height), true);
            if (!writer->isOpened())
                return false;
            m_writer = std::move(writer);
            return true;
        } catch (const cv::Exception&) {
            return false;
        }
    }

    void write(const cv::Mat& bgr) override
    {
        if (!m_writer)
            return;
        try {
            m_writer->write(bgr);
        } catch (const cv::Exception&) {
            // Counted as missing when the closed file is read back.
        }
    }

    void release() override
    {
        if (!m_writer)
            return;
        try {
            m_writer->release();
        } catch (const cv::Exception&) {
            // An unfinished file does not read back whole.
        }
        m_writer.reset();
    }

    ~OpenCvVideoEncoder() override { release(); }

private:
    std::unique_ptr<cv::VideoWriter> m_writer;
};

} // namespace

VideoEncoder* orvCreateVideoEncoder1()
{
    return new OpenCvVideoEncoder;
}
