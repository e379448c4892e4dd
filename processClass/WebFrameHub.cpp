/*
 * Gathers the frame worker's latest picture, geometry and head read-outs under one mutex, and
 * turns them into one ready-to-send message on the hub's own thread. Each submitted picture or
 * geometry calls scheduleLocked(), which queues encodePending(); m_scheduled keeps at most one
 * such call queued. encodePending() takes the current state and clears both "have" flags, so the
 * next frame needs a new picture and new geometry. Head info only rides along and never starts an
 * encode. The finished frame goes out through frameReady as a shared pointer to const.
 */
#include "WebFrameHub.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>

#include <algorithm>

#include "OrvLog.h"

// Registering WebFramePtr lets frameReady carry it across queued connections. moveToThread makes
// the queued encodePending() calls run on the new thread.
WebFrameHub::WebFrameHub()
    : m_thread(new QThread)
{
    qRegisterMetaType<WebFramePtr>("WebFramePtr");
    m_thread->setObjectName(QStringLiteral("web-encoder"));
    m_thread->start();
    moveToThread(m_thread);
}

WebFrameHub::~WebFrameHub()
{
    // The thread must have finished before it is deleted. quit() ends its event loop and wait()
    // blocks until that has happened.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void WebFrameHub::submitImage(const QImage& image)
{
    // Kept while nobody watches (a shared reference, not a copy), so that
    // the first viewer of a station whose picture stands still sees it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = image;
    m_haveImage = true;
    scheduleLocked();
}

void WebFrameHub::submitGeometry(const ViewGeometry& geometry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_geometry = geometry;
    m_haveGeometry = true;
    scheduleLocked();
}

void WebFrameHub::submitInfo(const VoDovuzidEVE::packageInfo& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_info = info;
}

void WebFrameHub::setActive(bool active)
{
    // Turning on schedules at once, so a picture kept while nobody watched is encoded without
    // waiting for the next submit. Turning off schedules nothing, and a call already queued then
    // returns before encoding.
    m_active.store(active);
    if (active) {
        std::lock_guard<std::mutex> lock(m_mutex);
        scheduleLocked();
    }
}

void WebFrameHub::setQuality(int quality)
{
    // Out-of-range values are clamped: 0 becomes 1 and 150 becomes 100.
    m_quality.store(std::clamp(quality, 1, 100));
}

void WebFrameHub::scheduleLocked()
{
    // The caller must hold m_mutex. Nothing is queued until both halves of a frame are present,
    // and nothing while a call is already queued.
    if (!m_active.load() || !m_haveImage || !m_haveGeometry || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &WebFrameHub::encodePending, Qt::QueuedConnection);
}

void WebFrameHub::encodePending()
{
    QImage image;
    ViewGeometry geometry;
    VoDovuzidEVE::packageInfo info;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared first, under the lock, so a submit that arrives during the encoding below queues
        // a fresh call.
        m_scheduled = false;
        if (!m_haveImage)
            return;
        // The picture stays for a later first viewer; a new one replaces it.
        image = m_image;
        geometry = m_geometry;
        info = m_info;
        m_haveImage = false;
        m_haveGeometry = false;
    }
    // A null picture, or viewers gone since the call was queued, means nothing is encoded.
    if (image.isNull() || !m_active.load())
        return;

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(m_quality.load());
    // JPEG has no alpha, so a picture with an alpha channel is converted to RGB32 first.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image)) {
        ORV_LOG_REPEATED(lcWeb, QtWarningMsg, QStringLiteral("网页查看：图像编码失败：") + writer.errorString());
        return;
    }

    auto frame = std::make_shared<WebFrame>();
    // m_sequence is touched only here, on the hub's thread, so it needs no lock.
    frame->sequence = ++m_sequence;
    const QByteArray description = describe(frame->sequence, image, geometry, info);
    frame->message.reserve(4 + description.size() + jpeg.size());
    char length[4];
    // A 200-byte description starts the message with the bytes c8 00 00 00, followed by the
    // description and then the JPEG.
    qToLittleEndian<quint32>(quint32(description.size()), length);
    frame->message.append(length, 4).append(description).append(jpeg);
    m_encoded.fetch_add(1);
    emit frameReady(frame);
}

QByteArray WebFrameHub::describe(quint64 sequence, const QImage& image, const ViewGeometry& geometry,
                                 const VoDovuzidEVE::packageInfo& info)
{
    const QJsonObject geo{
        {QStringLiteral("width"), geometry.width},
        {QStringLiteral("height"), geometry.height},
        {QStringLiteral("originX"), geometry.originX},
        {QStringLiteral("originY"), geometry.originY},
        {QStringLiteral("pixelsPerMetre"), geometry.pixelsPerMetre},
        {QStringLiteral("openingAngle"), geometry.openingAngle},
        {QStringLiteral("mirrorHor"), geometry.mirrorHor},
        {QStringLiteral("mirrorVec"), geometry.mirrorVec},
    };
    // deviceName need not end in a null byte; qstrnlen stops at the array's size.
    const QByteArray name(info.deviceName, int(qstrnlen(info.deviceName, sizeof info.deviceName)));
    // Depth is press divided by 100, so 1234 gives 12.34. The stamp is packTime1 × 1000 +
    // packTime2, so 1000 and 250 give 1000250.
    const QJsonObject head{
        {QStringLiteral("device"), QString::fromUtf8(name)},
        {QStringLiteral("packType"), int(info.packType)},
        {QStringLiteral("range"), double(info.maxDist)},
        {QStringLiteral("heading"), double(info.yaw)},
        {QStringLiteral("pitch"), double(info.pitch)},
        {QStringLiteral("roll"), double(info.roll)},
        {QStringLiteral("depth"), double(info.press) / 100.0},
        {QStringLiteral("temperature"), double(info.temp1)},
        {QStringLiteral("frame"), double(info.frameSerialNum)},
        // The head's stamp of the frame's last packet, ms since the epoch.
        {QStringLiteral("stamp"), double(info.packTime1) * 1000.0 + double(info.packTime2)},
    };
    // The sequence is stored as a JSON double, which is exact up to 2^53.
    const QJsonObject all{
        {QStringLiteral("seq"), double(sequence)},
        {QStringLiteral("imageWidth"), image.width()},
        {QStringLiteral("imageHeight"), image.height()},
        {QStringLiteral("geometry"), geo},
        {QStringLiteral("head"), head},
    };
    // Compact output leaves out whitespace and keeps the message small.
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}
