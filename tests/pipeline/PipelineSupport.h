#pragma once

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "InformationCenter.h"
#include "OrvLog.h"
#include "PacketRing.h"
#include "Processing.h"

// Collects every log line while alive, from any thread (workers log too).
// Repeated-message sums of earlier tests are written before, so each test
// sees its first occurrences.
class LogCapture
{
public:
    LogCapture()
    {
        OrvRepeatedLog::flushAll();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
        std::lock_guard<std::mutex> lock(mutex());
        all().clear();
    }
    ~LogCapture()
    {
        OrvRepeatedLog::flushAll();
        qInstallMessageHandler(m_previous);
    }

    // A copy of the lines so far.
    static QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return all();
    }
    bool contains(const QString& text) const
    {
        const QStringList l = lines();
        return std::any_of(l.begin(), l.end(), [&](const QString& line) { return line.contains(text); });
    }
    int count(const QString& text) const
    {
        const QStringList l = lines();
        return int(std::count_if(l.begin(), l.end(), [&](const QString& line) { return line.contains(text); }));
    }
    // Occurrences of a message, counting those a summed line stands for.
    int occurrences(const QString& text) const
    {
        OrvRepeatedLog::flushAll();
        static const QRegularExpression sum(QStringLiteral("（重复 (\\d+) 次）$"));
        int n = 0;
        for (const QString& l : lines()) {
            if (!l.contains(text))
                continue;
            const auto m = sum.match(l);
            n += m.hasMatch() ? m.captured(1).toInt() : 1;
        }
        return n;
    }

private:
    static QStringList& all()
    {
        static QStringList lines;
        return lines;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        std::lock_guard<std::mutex> lock(mutex());
        all().append(msg);
    }
    QtMessageHandler m_previous;
};

// One ring slot: the header and up to 5544 payload bytes, zero-padded.
inline std::vector<uint8_t> makeSlot(const VoDovuzidEVE::packageInfo& h, const uint8_t* payload, std::size_t n)
{
    std::vector<uint8_t> slot(VoDovuzidEVE::kPacketSize, 0);
    h.encode(slot.data());
    std::memcpy(slot.data() + VoDovuzidEVE::packageInfo::kSize, payload,
                std::min(n, VoDovuzidEVE::kPayloadPerPacket));
    return slot;
}

inline QByteArray encodeImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage greyImage(int w, int h, uint8_t value)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(QColor(value, value, value));
    return img;
}

// A processing worker on a live state model and ring, not started: tests
// drive it synchronously and record what it emits.
struct PipelineFixture {
    PipelineFixture()
    {
        info.setShowImageWidth(800);
        info.setShowImageHeight(600);
        QObject::connect(&proc, &Processing::sig_packageInfo,
                         [this](const VoDovuzidEVE::packageInfo& h) { shown.append(h.frameSerialNum); });
        QObject::connect(&proc, &Processing::sigUpdatePixmap, [this](const QImage& img) { lastPixmap = img; });
    }

    InformationCenter info;
    PacketRing ring;
    Processing proc{&ring, &info};
    QList<uint32_t> shown;
    QImage lastPixmap;
};
