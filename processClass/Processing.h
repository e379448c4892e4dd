#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "DemodulationChart.h"
#include "DisplaySettings.h"
#include "FrameAssembler.h"
#include "FrameComposer.h"
#include "FrameFormer.h"
#include "ViewGeometry.h"
#include "WhileThread.h"
#include "packageInfo.h"

class PacketRing;

// The frame worker: takes packets from the display side of the ring,
// reassembles frames, drops them when it has fallen behind, and hands each
// completed frame to the former and the display and second-screen composers;
// the pictures leave by queued signals (as QImage: pixmaps may only be made
// on the interface thread).
//
// Created on the interface thread, which wires it and starts it. Everything
// below runs on the worker thread, except post(), stats(), currentImage(),
// currentFrameInfo() and screenShot(), which any thread may call. Display
// settings arrive as one value through a mailbox the loop drains (the newest
// value wins); the redraws they ask for are done by the worker. Without a worker
// thread (tests, tools) the caller is the worker: post() applies at once.
class Processing : public QObject, public WhileThread
{
    Q_OBJECT

public:
    explicit Processing(PacketRing* ring, QObject* parent = nullptr);
    ~Processing() override;

    void run() override;

    // Takes one packet from the ring and, when it completes a frame that is
    // neither too late nor a damaged JPEG, hands the frame to fProcessFrame.
    // The loop's step for a ring with data.
    void fTakePacket();
    // Forms and shows one frame; `length` is the number of payload bytes the
    // assembler delivered, nothing past it is read.
    bool fProcessFrame(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    // The display picture and the second screen's of a formed frame.
    void fUpdate(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    void fUpdateScreenProjectionPixmap(const QImage& image, const VoDovuzidEVE::packageInfo& header);

    // What a settings change redraws with the kept frame.
    enum Redraw { RedrawNone = 0, RedrawDisplay = 1, RedrawProjection = 2 };
    // Makes the former's buffers now rather than on the first frame. The
    // thread does it when it starts; callers that drive the worker without
    // its thread may.
    void prepare();

    // New display settings; the newest posted wins. Any thread.
    void post(const DisplaySettings& settings, int redraw = RedrawNone);
    // The loop's step for the mailbox: applies the newest settings and does
    // the redraws and the placeholder asked for since the last step.
    void fTakeSettings();

    // What the loop did with the frames and packets it took since start, for
    // long runs and the closing log line. Safe from any thread.
    struct Stats {
        uint64_t framesShown = 0;     // formed and handed to the display
        uint64_t framesBehind = 0;    // dropped by the backlog rule
        uint64_t framesDamaged = 0;   // JPEG frames with packets missing
        uint64_t framesRefused = 0;   // completed but nothing could be formed
        uint64_t packetsRejected = 0; // unknown data width, or not placeable
        uint64_t packetsLate = 0;     // of a frame already completed (overtaken or repeated)
        uint64_t packetsOverrun = 0;  // lost in the ring while the display was a whole ring behind
    };
    Stats stats() const;

    // The picture and header last shown (for screenshots and the second screen).
    QImage currentImage() const;
    VoDovuzidEVE::packageInfo currentFrameInfo() const;
    // The screenshot of the current frame: the picture alone (as displayed;
    // demodulation as formed), or with the fan mask and the scale drawn for
    // the picture's own size. Composed on the calling thread.
    QImage screenShot(bool withGrid) const;

    // Where the per-frame export writes its pictures ("outImage" unless set).
    void setImageExportFolder(const QString& folder);

    // The steps, for tests and tools that drive the worker without its thread.
    FrameFormer& former() { return m_former; }
    FrameComposer& displayComposer() { return m_display; }
    // Demodulation and direction-of-arrival readouts (their signals).
    DemodulationChart* chart() { return &m_chart; }

public Q_SLOTS:
    // Per-frame export into the export folder: format 0 PNG, any other JPEG.
    void DBToImage(int inFormat, bool inOn);

Q_SIGNALS:
    void sigUpdatePixmap(QImage sectorImage);
    // Where the head lies in the picture just sent by sigUpdatePixmap.
    void sigViewGeometry(ViewGeometry geometry);
    void sigUpdatescreenProjectionPixmap(QImage sectorImage);
    void sig_packageInfo(VoDovuzidEVE::packageInfo a_curFrameInfo);
    void sigIsDoaType(bool isDoa);
    // The targets read after a compressed picture (avoidance on).
    void sigAvoidCollisionMsgs(QString msgs);
    // Shows the empty 60-degree fan (handled by the worker).
    void sigShowInitImg();

private:
    void requestPlaceholder();
    void showPlaceholder();
    void setCurrent(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    void exportImage(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    bool tooFarBehind(int framePackets);

    PacketRing* m_ring;

    // Intake, used by the worker thread only.
    FrameAssembler m_assembler;
    std::array<uint8_t, VoDovuzidEVE::kPacketSize> m_packet{};
    // The geometry of the last frame formed: a frame of another one builds
    // new sector maps and canvases, a one-off cost whose backlog is worked
    // off rather than dropped (see fTakePacket).
    struct FrameShape {
        uint8_t type = 0;
        uint16_t beams = 0;
        uint32_t rows = 0;
        float range = 0;
        float reso = 0;
        double angle = 0;
        bool operator==(const FrameShape& o) const;
    };
    FrameShape m_lastShape;
    bool m_hasShape = false;
    // A frame of another geometry is under way: its maps and canvases are
    // made on its first packet (serial 0), while the rest of it arrives,
    // rather than when it is complete; the maps on a helper thread beside the
    // canvases, joined before the packet's step ends.
    void prepareAhead(const VoDovuzidEVE::packageInfo& header);
    FrameShape m_preparedShape;
    bool m_hasPrepared = false;
    // Packets the backlog may hold without frames being dropped, while the
    // backlog left by a new geometry's first frame is worked off; 0 otherwise.
    int m_catchUpAllowance = 0;
    std::atomic<uint64_t> m_framesShown{0};
    std::atomic<uint64_t> m_framesBehind{0};
    std::atomic<uint64_t> m_framesDamaged{0};
    std::atomic<uint64_t> m_framesRefused{0};
    std::atomic<uint64_t> m_packetsRejected{0};
    std::atomic<uint64_t> m_packetsLate{0};
    std::atomic<uint64_t> m_packetsOverrun{0};

    // The mailbox.
    std::mutex m_mailLock;
    std::atomic<bool> m_mail{false};
    DisplaySettings m_mailSettings;
    bool m_mailHasSettings = false;
    int m_mailRedraw = RedrawNone;
    bool m_mailPlaceholder = false;

    // The worker's own.
    DisplaySettings m_settings;
    FrameFormer m_former;
    FrameComposer m_display{FrameComposer::Output::Display};
    FrameComposer m_projection{FrameComposer::Output::Projection};
    DemodulationChart m_chart;
    QImage m_curImage;
    VoDovuzidEVE::packageInfo m_curHeader;

    // Copies for other threads, written by the worker.
    mutable std::mutex m_currentLock;
    QImage m_sharedImage;
    VoDovuzidEVE::packageInfo m_sharedHeader;
    DisplaySettings m_sharedSettings;

    std::atomic<bool> m_exportImage{false};
    std::atomic<bool> m_exportJpeg{false};
    QString m_exportFolder = QStringLiteral("outImage");
};
