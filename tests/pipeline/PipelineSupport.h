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

#include "FrameWorkerLink.h"
#include "InformationCenter.h"
#include "LogCapture.h"
#include "OrvLog.h"
#include "PacketRing.h"
#include "Processing.h"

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

// A processing worker on a live state model and ring, wired to the model as
// the station wires it, not started: tests drive it synchronously (settings
// posted through the link apply at once) and record what it emits.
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
    Processing proc{&ring};
    FrameWorkerLink link{&info, &proc, nullptr};
    QList<uint32_t> shown;
    QImage lastPixmap;
};
