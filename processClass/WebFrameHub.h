#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

#include "ViewGeometry.h"
#include "packageInfo.h"

// One composed picture as the browser view sends it: a single WebSocket
// message for every viewer, made once.
//   bytes 0..3  length N of the JSON description, little-endian
//   bytes 4..   the description (UTF-8): sequence number, picture size,
//               geometry, the head's read-outs
//   then        the JPEG picture
struct WebFrame {
    quint64 sequence = 0;
    QByteArray message;
};
using WebFramePtr = std::shared_ptr<const WebFrame>;
Q_DECLARE_METATYPE(WebFramePtr)

// Encodes the display composer's pictures for the browser view, in a thread
// of its own: off the frame worker, which only drops its picture here, and
// off the interface thread. At most one picture waits; a newer one replaces
// it, so a slow encoder skips frames instead of queueing them. Nothing is
// encoded while no viewer watches.
class WebFrameHub : public QObject
{
    Q_OBJECT
public:
    // Starts its thread and moves itself there.
    WebFrameHub();
    ~WebFrameHub() override;

    // Thread-safe; called from the frame worker. A picture is encoded once
    // both it and its geometry have arrived, in either order.
    void submitImage(const QImage& image);
    void submitGeometry(const ViewGeometry& geometry);
    void submitInfo(const VoDovuzidEVE::packageInfo& info);

    // Thread-safe.
    void setActive(bool active);
    void setQuality(int quality); // 1..100
    quint64 encodedFrames() const { return m_encoded.load(); }

    // The description of a frame (without picture), for tests and readers.
    static QByteArray describe(quint64 sequence, const QImage& image, const ViewGeometry& geometry,
                               const VoDovuzidEVE::packageInfo& info);

Q_SIGNALS:
    void frameReady(WebFramePtr frame);

private:
    void scheduleLocked();
    void encodePending();

    QThread* m_thread;
    std::mutex m_mutex;
    QImage m_image;
    ViewGeometry m_geometry;
    VoDovuzidEVE::packageInfo m_info;
    bool m_haveImage = false;
    bool m_haveGeometry = false;
    bool m_scheduled = false;
    std::atomic<bool> m_active{false};
    std::atomic<int> m_quality{75};
    std::atomic<quint64> m_encoded{0};
    quint64 m_sequence = 0;
};
