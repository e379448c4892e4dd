#include "Processing.h"

#include <QColor>
#include <QDebug>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "AllocatorTuning.h"
#include "OrvLog.h"
#include "PackageInfoMeta.h"
#include "PacketRing.h"

using VoDovuzidEVE::packageInfo;

namespace {
// Shown until the first frame: an empty 60-degree fan of 90 m.
packageInfo placeholderHeader()
{
    packageInfo header;
    header.packType = VoDovuzidEVE::PacketType::BeamData;
    header.horAngleReso = 60;
    header.maxDist = 90;
    return header;
}

QImage placeholderImage()
{
    QImage image(640, 512, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(StationConstants::kBackground));
    return image;
}
} // namespace

Processing::Processing(PacketRing* ring, QObject* parent)
    : QObject(parent),
      m_ring(ring)
{
    setThreadName("frame-worker");
    registerPackageInfoMetaType();
    qRegisterMetaType<ViewGeometry>();
    qRegisterMetaType<DisplaySettings>();
    m_former.setDemodulationSink([this](const packageInfo& h, const uint8_t* bytes, const uint8_t* raw, bool fan) {
        m_chart.takeFrame(h, bytes, raw, fan);
    });
    // Emitted on any thread; the placeholder is drawn by the worker.
    connect(this, &Processing::sigShowInitImg, this, &Processing::requestPlaceholder, Qt::DirectConnection);
}

Processing::~Processing()
{
    stopAndJoin();
    // The sums of the last second of repeated messages are not lost at exit.
    OrvRepeatedLog::flushAll();
    const Stats s = stats();
    qCInfo(lcFrames).noquote() << QStringLiteral("帧统计：显示 %1，落后丢弃 %2，jpg 损坏 %3，未成像 %4，拒收数据包 %5，"
                                                 "环形缓冲区溢出丢包 %6，迟到或重复的数据包 %7")
                                      .arg(s.framesShown)
                                      .arg(s.framesBehind)
                                      .arg(s.framesDamaged)
                                      .arg(s.framesRefused)
                                      .arg(s.packetsRejected)
                                      .arg(s.packetsOverrun)
                                      .arg(s.packetsLate);
}

Processing::Stats Processing::stats() const
{
    Stats s;
    s.framesShown = m_framesShown.load(std::memory_order_relaxed);
    s.framesBehind = m_framesBehind.load(std::memory_order_relaxed);
    s.framesDamaged = m_framesDamaged.load(std::memory_order_relaxed);
    s.framesRefused = m_framesRefused.load(std::memory_order_relaxed);
    s.packetsRejected = m_packetsRejected.load(std::memory_order_relaxed);
    s.packetsOverrun = m_packetsOverrun.load(std::memory_order_relaxed);
    s.packetsLate = m_packetsLate.load(std::memory_order_relaxed);
    return s;
}

void Processing::post(const DisplaySettings& settings, int redraw)
{
    {
        std::lock_guard<std::mutex> lock(m_mailLock);
        m_mailSettings = settings;
        m_mailHasSettings = true;
        m_mailRedraw |= redraw;
        m_mail.store(true, std::memory_order_release);
    }
    if (isRunning())
        wake();
    else
        fTakeSettings();
}

void Processing::requestPlaceholder()
{
    {
        // Screenshots taken before the worker draws it see it already.
        std::lock_guard<std::mutex> lock(m_currentLock);
        m_sharedImage = placeholderImage();
        m_sharedHeader = placeholderHeader();
    }
    {
        std::lock_guard<std::mutex> lock(m_mailLock);
        m_mailPlaceholder = true;
        m_mail.store(true, std::memory_order_release);
    }
    if (isRunning())
        wake();
    else
        fTakeSettings();
}

void Processing::fTakeSettings()
{
    bool hasSettings = false;
    int redraw = RedrawNone;
    bool placeholder = false;
    {
        std::lock_guard<std::mutex> lock(m_mailLock);
        m_mail.store(false, std::memory_order_relaxed);
        if (m_mailHasSettings)
            m_settings = m_mailSettings;
        hasSettings = m_mailHasSettings;
        redraw = m_mailRedraw;
        placeholder = m_mailPlaceholder;
        m_mailHasSettings = false;
        m_mailRedraw = RedrawNone;
        m_mailPlaceholder = false;
    }
    if (hasSettings) {
        m_former.setSettings(m_settings);
        m_display.setSettings(m_settings);
        m_projection.setSettings(m_settings);
        m_chart.setSumEnabled(m_settings.sumDemodulation);
        std::lock_guard<std::mutex> lock(m_currentLock);
        m_sharedSettings = m_settings;
    }
    if (placeholder) {
        showPlaceholder();
        return;
    }
    if (m_curImage.isNull())
        return;
    if (redraw & RedrawDisplay)
        fUpdate(m_curImage, m_curHeader);
    if ((redraw & (RedrawDisplay | RedrawProjection)) && m_settings.screenProjection)
        fUpdateScreenProjectionPixmap(m_curImage, m_curHeader);
}

void Processing::showPlaceholder()
{
    const QImage image = placeholderImage();
    const packageInfo header = placeholderHeader();
    setCurrent(image, header);
    fUpdate(image, header);
    // A stream's first picture is composed into a picture lying ready, its
    // pages in, while the display keeps its size.
    m_display.keepSparePicture();
    // Drawing the placeholder built its canvas; the heaps' free pages are not
    // kept resident while the station waits for a head.
    releaseFreedMemory();
}

void Processing::setCurrent(const QImage& image, const packageInfo& header)
{
    m_curImage = image;
    m_curHeader = header;
    std::lock_guard<std::mutex> lock(m_currentLock);
    m_sharedImage = image;
    m_sharedHeader = header;
}

void Processing::DBToImage(int inFormat, bool inOn)
{
    m_exportJpeg = inFormat != 0;
    m_exportImage = inOn;
}

void Processing::setImageExportFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_currentLock);
    m_exportFolder = folder;
}

QImage Processing::currentImage() const
{
    std::lock_guard<std::mutex> lock(m_currentLock);
    return m_sharedImage;
}

packageInfo Processing::currentFrameInfo() const
{
    std::lock_guard<std::mutex> lock(m_currentLock);
    return m_sharedHeader;
}

QImage Processing::screenShot(bool withGrid) const
{
    QImage image;
    packageInfo header;
    DisplaySettings settings;
    {
        std::lock_guard<std::mutex> lock(m_currentLock);
        image = m_sharedImage;
        header = m_sharedHeader;
        settings = m_sharedSettings;
    }
    FrameComposer composer(FrameComposer::Output::Screenshot);
    composer.setSettings(settings);
    return withGrid ? composer.compose(image, header) : composer.onlySonar(image, header);
}

bool Processing::fProcessFrame(const packageInfo& header, const uint8_t* data, std::size_t length)
{
    emit sigIsDoaType(header.packType == VoDovuzidEVE::PacketType::Doa);
    if (!m_former.form(header, data, length))
        return false;
    const FrameFormer::Extras& extras = m_former.extras();
    if (extras.hasAvoidance)
        emit sigAvoidCollisionMsgs(extras.avoidance);
    if (extras.doa) {
        m_display.setDoaBounds(extras.minFre, extras.maxFre, extras.minAngle, extras.maxAngle);
        m_projection.setDoaBounds(extras.minFre, extras.maxFre, extras.minAngle, extras.maxAngle);
        m_chart.takeDoaBounds(extras.minFre, extras.maxFre, extras.minAngle, extras.maxAngle);
    }
    const QImage image = m_former.image();
    const packageInfo& h = m_former.header();
    setCurrent(image, h);
    if (m_exportImage)
        exportImage(image, h);
    fUpdate(image, h);
    if (m_settings.screenProjection)
        fUpdateScreenProjectionPixmap(image, h);
    return true;
}

void Processing::fUpdate(const QImage& image, const packageInfo& header)
{
    emit sigUpdatePixmap(m_display.compose(image, header));
    emit sig_packageInfo(header);
    const ViewGeometry geometry = m_display.fUpdateSonarOrigin(image, header);
    if (!image.isNull())
        emit sigViewGeometry(geometry);
}

void Processing::fUpdateScreenProjectionPixmap(const QImage& image, const packageInfo& header)
{
    emit sigUpdatescreenProjectionPixmap(m_projection.compose(image, header));
}

void Processing::exportImage(const QImage& image, const packageInfo& header)
{
    QString folder;
    {
        std::lock_guard<std::mutex> lock(m_currentLock);
        folder = m_exportFolder;
    }
    QDir().mkpath(folder);
    const QString path = QStringLiteral("%1/%2.%3")
                             .arg(folder)
                             .arg(header.frameSerialNum)
                             .arg(m_exportJpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
    if (!image.save(path))
        ORV_LOG_REPEATED(lcImage, QtWarningMsg, QStringLiteral("保存失败:") + path);
}

void Processing::run()
{
    // Paid here, before the first packet, rather than by the first frame.
    prepare();
    while (m_running) {
        OrvRepeatedLog::flushDue();
        if (m_mail.load(std::memory_order_acquire))
            fTakeSettings();
        if (!m_ring->displayHasData()) {
            // Sleeps until the writer publishes a packet (or stop() wakes it);
            // the bound lets summed log lines out while the head is silent.
            m_ring->waitDisplayData(std::chrono::milliseconds(500));
            continue;
        }
        fTakePacket();
    }
}

void Processing::fTakePacket()
{
    m_ring->displayTake(m_packet.data());
    if (const uint64_t lost = m_ring->displayTakeLost()) {
        m_packetsOverrun.fetch_add(lost, std::memory_order_relaxed);
        // The display fell a whole ring behind; the ring moved it on to the
        // oldest packet it still holds.
        ORV_LOG_REPEATED(lcFrames, QtWarningMsg,
                         QStringLiteral("显示落后超过整个环形缓冲区，丢失数据包：") + QString::number(lost));
    }
    const int result = m_assembler.addPacket(m_packet.data());
    if (result == FrameAssembler::Rejected) {
        m_packetsRejected.fetch_add(1, std::memory_order_relaxed);
        ORV_LOG_REPEATED(lcFrames, QtDebugMsg, QStringLiteral("数据位宽错误，什么也不做，正常情况不会进入这个判断"));
        return;
    }
    if (result == FrameAssembler::Late) {
        m_packetsLate.fetch_add(1, std::memory_order_relaxed);
        const packageInfo late = packageInfo::decode(m_packet.data());
        ORV_LOG_REPEATED(lcFrames, QtDebugMsg, QStringLiteral("迟到或重复的数据包，帧已完成，丢弃。帧号：%1 包号：%2")
                                                   .arg(late.frameSerialNum)
                                                   .arg(late.packSerialNum));
        return;
    }
    if (result == FrameAssembler::Stored) {
        const packageInfo stored = packageInfo::decode(m_packet.data());
        // A frame's own first packet only: a flood of malformed packets, each
        // of another frame and geometry, must not prepare one per packet.
        if (stored.packSerialNum == 0)
            prepareAhead(stored);
        return;
    }

    // The frame is formed where the assembler completed it: no copy, and no
    // second buffer of the largest frame's size to touch.
    packageInfo header;
    std::size_t length = 0;
    const uint8_t* frame = m_assembler.completedFrame(header, length);
    const int accepted = m_assembler.completedPackets();

    // A frame's size is what arrived of it when that is less than its header
    // claims: a malformed header claiming 65535 packets would otherwise keep
    // the display working through a whole ring of garbage, packet by packet.
    const int framePackets = std::max(1, std::min(int(header.packNumPerFrame), accepted));
    const FrameShape shape{header.packType,  header.numPerRow, VoDovuzidEVE::frameRows(header), header.maxDist,
                           header.distReso, VoDovuzidEVE::openingAngle(header)};
    const bool newShape = !m_hasShape || !(shape == m_lastShape);
    // The packets that arrived while this frame's geometry was prepared on its
    // first packet are that preparation's backlog: worked off, not dropped,
    // as after a new geometry's first frame (below).
    if (newShape && m_hasPrepared && shape == m_preparedShape)
        m_catchUpAllowance = std::min(m_ring->displayPending(), int(PacketRing::kSlotCount / 2));
    if (tooFarBehind(framePackets)) {
        m_framesBehind.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (header.packType == VoDovuzidEVE::PacketType::SectorJpeg && accepted != int(header.packNumPerFrame)) {
        ORV_LOG_REPEATED(lcFrames, QtDebugMsg,
                         QStringLiteral("jpg 数据损坏，丢弃。数据总包数：") + QString::number(header.packNumPerFrame) +
                             QStringLiteral(" 当前写入的包数：") + QString::number(accepted));
        m_framesDamaged.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const bool shapeChanged = m_hasShape && newShape;
    m_lastShape = shape;
    m_hasShape = true;
    if (fProcessFrame(header, frame, length))
        m_framesShown.fetch_add(1, std::memory_order_relaxed);
    else
        m_framesRefused.fetch_add(1, std::memory_order_relaxed);
    // The first frame of a geometry builds its sector maps and canvases while
    // the next frames arrive; the frames after it are cheap, so that backlog
    // is worked off instead of being dropped. Bounded by half the ring, and it
    // may only shrink (see tooFarBehind), so a display that cannot keep up
    // still drops frames as before.
    if (newShape)
        m_catchUpAllowance = std::min(m_ring->displayPending() + framePackets, int(PacketRing::kSlotCount / 2));
    // The old geometry's maps and canvases were freed while the new ones were
    // built; what the heaps kept of them goes back, after the frame is out.
    if (shapeChanged)
        releaseFreedMemory();
}

void Processing::prepareAhead(const packageInfo& header)
{
    const FrameShape shape{header.packType,  header.numPerRow, VoDovuzidEVE::frameRows(header), header.maxDist,
                           header.distReso, VoDovuzidEVE::openingAngle(header)};
    if ((m_hasShape && shape == m_lastShape) || (m_hasPrepared && shape == m_preparedShape))
        return;
    const QSize size = FrameFormer::pictureSize(header);
    if (size.isEmpty())
        return;
    m_preparedShape = shape;
    m_hasPrepared = true;
    // The sector maps and the canvases share nothing, and the machine has two
    // cores: a helper thread starts on the maps while this one builds the
    // canvases (they draw with the fonts this thread has loaded already), then
    // takes the shares of the maps that are left. Whichever thread gets a core
    // while the simulator or the receiver takes the other does more of them.
    // Joined before anything else touches the former.
    m_former.beginPrepare(header);
    const auto makeMaps = [this] {
        while (m_former.prepareShare()) {
        }
    };
    std::thread helper;
    try {
        helper = std::thread(makeMaps);
    } catch (const std::system_error&) {
        // No helper: this thread makes them all below.
    }
    m_display.prepare(size, header);
    if (m_settings.screenProjection)
        m_projection.prepare(size, header);
    makeMaps();
    if (helper.joinable())
        helper.join();
    m_former.endPrepare();
}

bool Processing::tooFarBehind(int framePackets)
{
    const int pending = m_ring->displayPending();
    if (pending <= 3 * framePackets) {
        m_catchUpAllowance = 0;
        return false;
    }
    if (pending > m_catchUpAllowance) {
        m_catchUpAllowance = 0;
        return true;
    }
    // Working off: the next frame must find a smaller backlog.
    m_catchUpAllowance = pending - 1;
    return false;
}

bool Processing::FrameShape::operator==(const FrameShape& o) const
{
    return type == o.type && beams == o.beams && rows == o.rows && range == o.range && reso == o.reso &&
           angle == o.angle;
}

void Processing::prepare()
{
    m_former.prepare();
    // The first frames of a stream up to this size (a 16-bit frame of 1024
    // beams and 2000 rows) find the assembler's pages in: on virtual machines
    // a fresh 2 MiB page costs up to milliseconds, and the first packet would
    // wait for it before the new geometry is even prepared.
    constexpr std::size_t kFirstFramesBytes = std::size_t(4) << 20;
    m_assembler.prefault(kFirstFramesBytes);
}
