#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "AvoidCollision.h"
#include "DemodulationFan.h"
#include "DoaGridCanvas.h"
#include "FrameAssembler.h"
#include "MxForwardImage.h"
#include "PackageInfoMeta.h"
#include "SectorCanvas.h"
#include "ViewGeometry.h"
#include "WhileThread.h"
#include "ZeroedBuffer.h"

class InformationCenter;
class PacketRing;
class QPainterPath;

// The frame worker: takes packets from the display side of the ring,
// reassembles frames, forms the 8-bit image for the packet type, mixes and
// corrects it, and hands the display images out by queued signals.
//
// Created on the UI thread. Frame handling runs on the worker thread; the
// redraws that display settings trigger run on the UI thread. Both go through
// m_frameLock because they share the current image, the current header and
// the pipeline state.
//
// Images leave as QImage: pixmaps may only be made on the UI thread, so the
// display items convert on receipt.
class Processing : public QObject, public WhileThread
{
    Q_OBJECT

public:
    Processing(PacketRing* ring, InformationCenter* info, QObject* parent = nullptr);
    ~Processing() override;

    void run() override;

    // Takes one packet from the ring and, when it completes a frame that is
    // neither too late nor a damaged JPEG, hands the frame to fProcessFrame.
    // The loop's step for a ring with data.
    void fTakePacket();

    // Frame handling (ProcessingImage.cpp). `length` is the number of payload
    // bytes the assembler delivered; nothing past it is read.
    bool fProcessFrame(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    void fUpdate(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    void fUpdateScreenProjectionPixmap(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    bool fCutSectorFromMask(QImage& image, float openingAngle, const QColor& colour);
    void f_addMixBuffer(int count, int packType);
    bool f_mixImgColor(uint8_t* pixels, std::size_t length);

    // Overlays (ProcessingOverlay.cpp). W x H is the drawing area in display
    // units, r the device pixels per display unit.
    bool fDrawSectorScale(QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r,
                          const QColor& background);
    bool fDrawHorScale(QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r);
    bool fDrawDoaGrid(QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r,
                      const QColor& background);
    bool fDrawFrameText(QImage& image, const VoDovuzidEVE::packageInfo& header);
    void fUpdateSonarOrigin(const QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H);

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

    // The image and header last shown (for screenshots and redraws).
    QImage currentImage() const;
    VoDovuzidEVE::packageInfo currentFrameInfo() const;

    // Recording-to-video conversion (ProcessingVideo.cpp). While it runs the
    // loop reads the recordings instead of the ring and every formed frame
    // goes, with its overlays and texts, into name.mp4 beside name.DB.
    // fStartMp4 takes file URL texts or paths and is refused while a
    // conversion runs; fMp4Step is one pass of the loop; fStopMp4 ends the
    // conversion at once and removes the unfinished video. Tools without a
    // worker thread call the last two themselves (the worker must not run).
    void fStartMp4(const QStringList& inFileName);
    void fMp4Step();
    void fStopMp4();
    bool isConvertingMp4() const { return m_mp4Mode; }
    void fUpdateMp4(const QImage& image, const VoDovuzidEVE::packageInfo& header);

    // Where the per-frame export writes its pictures ("outImage" unless set).
    void setImageExportFolder(const QString& folder);

    static constexpr int kSectorWidth = 968;
    static constexpr int kSectorHeight = 512;
    static constexpr std::size_t kDecodedImageSize = 1280000;

    // Demodulation and direction-of-arrival (ProcessingDemod.cpp).
    // The first channel with the largest sum over 100 rows of `rows` x
    // `channels` bytes, from row 0 when rows <= 200, else from the middle
    // byte; 0 when every sum is 0. Rows past the frame read as 0.
    static int fStrongestChannel(const uint8_t* bytes, int rows, int channels);
    static constexpr int kWaterfallRows = 100;

public Q_SLOTS:
    void f_setMixMaxImgCount(int inMixMaxImgCount);
    // Per-frame export into "outImage": format 0 PNG, any other JPEG.
    void DBToImage(int inFormat, bool inOn);
    // Scale factors of the direction-of-arrival strengths.
    void FreMultiple(float doaFreData);
    void AngleMultiple(float doaAngleData);

Q_SIGNALS:
    void sigUpdatePixmap(QImage sectorImage);
    // Where the head lies in the picture just sent by sigUpdatePixmap.
    void sigViewGeometry(ViewGeometry geometry);
    void sigUpdatescreenProjectionPixmap(QImage sectorImage);
    void sig_packageInfo(VoDovuzidEVE::packageInfo a_curFrameInfo);
    void sigIsDoaType(bool isDoa);
    void sigDoaFre(float minFre, float maxFre);
    void sigDoaAngle(float minAngle, float maxAngle);
    void sigUpdateDemodulatingChart(QList<QPointF> a_strengthData, QList<QPointF> a_phaseData,
                                    QList<QPointF> a_contrastData);
    void sigShowInitImg();
    // The conversion of one recording ended: its video, or why it has none.
    void sigMp4FileDone(QString inFileName, QString outFileName, QString inError);

private:
    // Display settings copied from the state model on the UI thread, so that
    // the worker never reads the model directly.
    struct DisplaySettings {
        int colorTable = 1;
        double showWidth = 0;
        double showHeight = 0;
        double showPixelRatio = 1.0;
        bool showSonarScale = true;
        bool screenProjection = false;
        double projectionWidth = 0;
        double projectionHeight = 0;
        double projectionPixelRatio = 1.0;
        bool demodulation = false;
        double margin = 0.08;
    };

    void connectStateModel();
    void syncSettings();
    void slotsSyncSettings();
    void slotsRedraw();
    // The second screen shows the kept picture as soon as it opens or resizes.
    void slotsRedrawProjection();
    void slotsShowInitImg();
    void slotsBrightnessOffset(int inOffset);
    void slotsGammaOffset(const QString& inGammaOffset);
    void slotsReadingFileChanged();
    void connectDemodulation();
    void slotsDemodulatingChartChanged();
    void slotsSelectDemodulatingChannel(int inChannel, int inPart);
    // Chart series of the kept demodulation frame for the selected channel
    // and row, emitted while the chart window is open.
    void fUpdateDemodulatingChart();
    // Screenshots of the current frame (ProcessingScreenShot.cpp).
    void slotsScreenShotOnlySonar();
    void slotsScreenShotGrid();

    // Image formation by packet type (ProcessingImage.cpp); each leaves the
    // result in m_curImage and may adjust the header copy it is given.
    bool formBeamImage(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    bool formDeviceImage(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    bool formCompressedImage(VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    bool formDemodulationImage(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    bool formDoaImage(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    void updateMixList(int packType);
    void playbackCorrection(uint8_t* pixels, std::size_t length, const VoDovuzidEVE::packageInfo& header);
    void exportImage(const VoDovuzidEVE::packageInfo& header);
    QList<QRgb> selectedPalette() const;
    // Prepares the display copy for an area W x H at ratio r (fUpdate step 1-3).
    QImage prepareDisplayImage(const QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H,
                               double r, const char* caller, SectorCanvas& canvas);

    // The fan with its apex where the display shows it, for an image of w x h
    // in display orientation.
    static QPainterPath fanPath(double w, double h, double openingAngle, bool mirrorVec);
    // Scales a fan image into the area X x Y (device pixels) with the margin;
    // left and top receive its offsets on the canvas.
    QImage fitIntoArea(const QImage& source, double X, double Y, double& left, double& top) const;
    // Outline, arcs, bearing lines and labels of the sector scale on a canvas
    // of the fitted image; K is the fan radius in device pixels.
    void drawSectorMarks(QImage& canvas, const VoDovuzidEVE::packageInfo& header, int K, double top, double r);

    // The display copy of a fan frame from the cached canvas (ProcessingSectorCanvas.cpp):
    // the same picture as mirroring, fCutSectorFromMask and fDrawSectorScale
    // give. False when the frame needs the drawing path instead.
    bool composeSectorDisplay(QImage& out, const QImage& image, const VoDovuzidEVE::packageInfo& header, double W,
                              double H, double r, SectorCanvas& canvas);
    void buildSectorCanvas(SectorCanvas& canvas, const SectorCanvas::Geometry& g,
                           const VoDovuzidEVE::packageInfo& header);

    PacketRing* m_ring;
    InformationCenter* m_info;

    // Intake, used by the worker thread only.
    FrameAssembler m_assembler;
    std::array<uint8_t, VoDovuzidEVE::kPacketSize> m_packet{};
    // Made on the first frame (some 70 MB): a worker that never takes one,
    // as in fixtures and fuzz inputs, does not pay for it.
    ZeroedBuffer<uint8_t>& frameBuffer();
    std::once_flag m_frameMade;
    std::unique_ptr<ZeroedBuffer<uint8_t>> m_frame;
    int m_emptyPolls = 0;
    std::atomic<uint64_t> m_framesShown{0};
    std::atomic<uint64_t> m_framesBehind{0};
    std::atomic<uint64_t> m_framesDamaged{0};
    std::atomic<uint64_t> m_framesRefused{0};
    std::atomic<uint64_t> m_packetsRejected{0};
    std::atomic<uint64_t> m_packetsLate{0};
    std::atomic<uint64_t> m_packetsOverrun{0};

    // Everything below is guarded by m_frameLock, except the atomics.
    // Recursive: a slot connected directly to an emission made under the lock
    // (a UI-thread redraw) may read the current image.
    mutable std::recursive_mutex m_frameLock;
    VoDovuzidEVE::packageInfo m_curHeader;
    QImage m_curImage;
    DisplaySettings m_settings;
    bool m_mirrorHor = false;
    bool m_mirrorVec = false;

    // The imaging tables and sample buffers (several hundred MB of address
    // space, tables filled at construction), made on first use for the
    // same reason.
    struct ImageBuffers {
        ImageBuffers();
        VoDovuzidEVE::MxForwardImage forwardImage;
        ZeroedBuffer<uint8_t> sector;
        ZeroedBuffer<uint8_t> decoded;
        ZeroedBuffer<double> doubleSamples;
        ZeroedBuffer<uint8_t> byteSamples;
    };
    ImageBuffers& imageBuffers();
    std::once_flag m_imageBuffersMade;
    std::unique_ptr<ImageBuffers> m_imageBuffers;

    std::deque<ZeroedBuffer<uint8_t>> m_mixList;
    std::size_t m_mixIndex = 0;
    int m_mixType = 0;
    std::atomic<int> m_mixMaxCount{2};

    double m_brightness = 1.0;
    double m_gammaOffset = 0.0;
    std::atomic<bool> m_isReadingFile{false};
    std::atomic<bool> m_isAvoidCollision{false};

    std::atomic<bool> m_exportImage{false};
    std::atomic<bool> m_exportJpeg{false};

    // Bounds of the latest direction-of-arrival frame, for the grid labels.
    float m_doaMinFre = 0;
    float m_doaMaxFre = 0;
    float m_doaMinAngle = 0;
    float m_doaMaxAngle = 0;
    DoaGridCanvas m_doaGrid;

    // Demodulation: the view, the strongest-channel readout and the chart.
    DemodulationFan m_demodFan;
    std::atomic<bool> m_sumDemodulation{true};
    std::atomic<bool> m_isDemodulatingChart{false};
    int m_demodChannel = 0;
    int m_demodRow = 0;
    // The last demodulation frame, kept for the chart when the selection
    // changes between frames: its header, its scaled bytes and, for I/Q
    // data, its raw samples (the frame buffer belongs to the intake).
    bool m_haveDemodFrame = false;
    VoDovuzidEVE::packageInfo m_demodHeader;
    ZeroedBuffer<uint8_t> m_demodBytes{VoDovuzidEVE::kFrameBufferSize};
    ZeroedBuffer<uint8_t> m_demodRaw{VoDovuzidEVE::kFrameBufferSize};

    // Direction-of-arrival strength scale factors, set from the interface.
    std::atomic<float> m_doaFreFactor{0.001f};
    std::atomic<float> m_doaAngleFactor{0.001f};

    AvoidCollision m_avoidCollision;

    // One cached fan canvas per output, rebuilt when its geometry changes.
    SectorCanvas m_displayCanvas;
    SectorCanvas m_projectionCanvas;
    SectorCanvas m_videoCanvas;

    // Recording-to-video state, used by the worker while m_mp4Mode is set
    // and by fStartMp4 only while it is clear.
    struct Mp4Conversion;
    struct Mp4ConversionDeleter {
        void operator()(Mp4Conversion* conversion) const;
    };
    void encodeMp4(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    std::unique_ptr<Mp4Conversion, Mp4ConversionDeleter> m_mp4;
    std::atomic<bool> m_mp4Mode{false};
    // Set while the conversion hands a frame to fProcessFrame, so that only
    // its frames go to the video.
    bool m_feedingVideo = false;
    QString m_exportFolder = QStringLiteral("outImage");
};
