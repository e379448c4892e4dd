#include "VideoFileWriter.h"

#include <QDebug>
#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>
#include <vector>

#include "OrvLog.h"

VideoFileWriter::VideoFileWriter() = default;

VideoFileWriter::~VideoFileWriter()
{
    discard();
}

double VideoFileWriter::rateForWorkCycle(float workCycle)
{
    if (!(workCycle > 0.f) || !std::isfinite(workCycle))
        return 10.0;
    return double(1.f / workCycle);
}

QImage VideoFileWriter::fitIntoFrame(const QImage& image, const QSize& frame)
{
    const double W = frame.width();
    const double H = frame.height();
    const double w = image.width();
    const double h = image.height();
    if (image.isNull() || frame.isEmpty())
        return QImage();
    const QImage scaled = W / H > w / h ? image.scaledToHeight(frame.height(), Qt::FastTransformation)
                                        : image.scaledToWidth(frame.width(), Qt::FastTransformation);
    // Parts of the rectangle outside the scaled image come out black.
    const QImage opaque = scaled.convertToFormat(QImage::Format_RGB32);
    return opaque.copy(int((opaque.width() - W) / 2), int((opaque.height() - H) / 2), frame.width(),
                       frame.height());
}

bool VideoFileWriter::tryOpen(const QString& tempPath, double fps, const QSize& size)
{
    try {
        // The FFmpeg back end only: another one would be tried after a
        // failure and might write something else than an MP4 file.
        auto writer = std::make_unique<cv::VideoWriter>(QFile::encodeName(tempPath).toStdString(), cv::CAP_FFMPEG,
                                                        cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps,
                                                        cv::Size(size.width(), size.height()), true);
        if (!writer->isOpened())
            return false;
        m_writer = std::move(writer);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

bool VideoFileWriter::open(const QString& path, double fps, const QSize& size)
{
    discard();
    if (size.isEmpty())
        return false;
    PendingOutput output(path, QStringLiteral(".part.mp4"));
    // MPEG-4 part 2 takes no time base finer than 1/65535 s, so that a rate
    // such as 66.667 does not open; fewer decimals do.
    std::vector<double> rates{fps};
    for (double scale : {100.0, 10.0, 1.0}) {
        const double rounded = std::round(fps * scale) / scale;
        if (rounded > 0 && rounded != rates.back())
            rates.push_back(rounded);
    }
    for (double rate : rates) {
        if (!tryOpen(output.tempPath(), rate, size)) {
            QFile::remove(output.tempPath());
            continue;
        }
        if (rate != fps)
            qCDebug(lcExport).noquote() << "帧率" << fps << "无法编码，改用" << rate;
        m_output = std::move(output);
        m_size = size;
        m_rate = rate;
        m_frames = 0;
        return true;
    }
    return false;
}

bool VideoFileWriter::isOpen() const
{
    return m_writer != nullptr;
}

void VideoFileWriter::write(const QImage& image)
{
    if (!m_writer || image.isNull())
        return;
    const QImage fitted = image.size() == m_size ? image : fitIntoFrame(image, m_size);
    const QImage bgr = fitted.convertToFormat(QImage::Format_BGR888);
    const cv::Mat frame(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar*>(bgr.constBits()),
                        std::size_t(bgr.bytesPerLine()));
    m_writer->write(frame);
    ++m_frames;
}

bool VideoFileWriter::finish(QString* error)
{
    if (!m_writer)
        return false;
    m_writer->release();
    m_writer.reset();
    return m_output.commit(error);
}

void VideoFileWriter::discard()
{
    if (m_writer) {
        m_writer->release();
        m_writer.reset();
    }
    m_output.discard();
}
