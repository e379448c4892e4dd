#include "Processing.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "InformationCenter.h"
#include "PacketRing.h"
#include "OrvLog.h"

using VoDovuzidEVE::packageInfo;

namespace {
// The completed-frame buffer has a little room past the frame capacity: the
// sector generator's interpolation may touch the sample just after the last row.
constexpr std::size_t kFrameSlack = 16;
} // namespace

Processing::Processing(PacketRing* ring, InformationCenter* info, QObject* parent)
    : QObject(parent),
      m_ring(ring),
      m_info(info)
{
    registerPackageInfoMetaType();
    syncSettings();
    m_isAvoidCollision = m_info->isAvoidCollision();
    m_isReadingFile = m_info->isReadingFile();
    connectStateModel();
    connectDemodulation();
    connect(this, &Processing::sigShowInitImg, this, &Processing::slotsShowInitImg);
    // The mirror flags may have been restored before this object existed.
    QMetaObject::invokeMethod(this, &Processing::slotsRedraw, Qt::QueuedConnection);
}

Processing::ImageBuffers::ImageBuffers()
    : forwardImage(kSectorWidth, kSectorHeight),
      sector(std::size_t(kSectorWidth) * kSectorWidth),
      decoded(kDecodedImageSize),
      doubleSamples(VoDovuzidEVE::kFrameBufferSize),
      byteSamples(VoDovuzidEVE::kFrameBufferSize)
{
}

Processing::ImageBuffers& Processing::imageBuffers()
{
    std::call_once(m_imageBuffersMade, [this] { m_imageBuffers = std::make_unique<ImageBuffers>(); });
    return *m_imageBuffers;
}

ZeroedBuffer<uint8_t>& Processing::frameBuffer()
{
    std::call_once(m_frameMade, [this] {
        m_frame = std::make_unique<ZeroedBuffer<uint8_t>>(VoDovuzidEVE::kFrameBufferSize + kFrameSlack);
    });
    return *m_frame;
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

void Processing::connectStateModel()
{
    InformationCenter* ic = m_info;
    connect(ic, &InformationCenter::isAvoidCollisionChanged, this,
            [this] { m_isAvoidCollision = m_info->isAvoidCollision(); });
    for (auto redraw : {&InformationCenter::colorTableChanged, &InformationCenter::showImageWidthChanged,
                        &InformationCenter::showImageHeightChanged, &InformationCenter::showImagePixelRatioChanged,
                        &InformationCenter::isShowSonarScaleChanged, &InformationCenter::mirrorHorChanged,
                        &InformationCenter::isMirrorVecChanged})
        connect(ic, redraw, this, &Processing::slotsRedraw);
    for (auto projection : {&InformationCenter::isScreenProjectionChanged, &InformationCenter::screenProjectionWidthChanged,
                            &InformationCenter::screenProjectionHeightChanged,
                            &InformationCenter::screenProjectionPixelRatioChanged})
        connect(ic, projection, this, &Processing::slotsRedrawProjection);
    connect(ic, &InformationCenter::demodulationChanged, this, &Processing::slotsSyncSettings);
    connect(ic, &InformationCenter::sigBrightnessOffset, this, &Processing::slotsBrightnessOffset);
    connect(ic, &InformationCenter::sigGammaOffset, this, &Processing::slotsGammaOffset);
    connect(ic, &InformationCenter::isReadingFileChanged, this, &Processing::slotsReadingFileChanged);
    connect(ic, &InformationCenter::sigMixImgPixCount, this, &Processing::f_setMixMaxImgCount,
            Qt::QueuedConnection);
    connect(this, &Processing::sigIsDoaType, ic, &InformationCenter::slotsIsDoaData);
    connect(ic, &InformationCenter::sigDBToMP4, this, &Processing::fStartMp4);
    connect(ic, &InformationCenter::sigScreenShotOnlySonar, this, &Processing::slotsScreenShotOnlySonar,
            Qt::QueuedConnection);
    connect(ic, &InformationCenter::sigScreenShotGrid, this, &Processing::slotsScreenShotGrid, Qt::QueuedConnection);
}

void Processing::syncSettings()
{
    DisplaySettings s;
    s.colorTable = m_info->colorTable();
    s.showWidth = m_info->showImageWidth();
    s.showHeight = m_info->showImageHeight();
    s.showPixelRatio = m_info->showImagePixelRatio();
    s.showSonarScale = m_info->isShowSonarScale();
    s.screenProjection = m_info->isScreenProjection();
    s.projectionWidth = m_info->screenProjectionWidth();
    s.projectionHeight = m_info->screenProjectionHeight();
    s.projectionPixelRatio = m_info->screenProjectionPixelRatio();
    s.demodulation = m_info->demodulation();
    s.margin = m_info->showImageMargin();
    m_settings = s;
    m_mirrorHor = m_info->isMirrorHor();
    m_mirrorVec = m_info->isMirrorVec();
}

void Processing::slotsSyncSettings()
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    syncSettings();
}

void Processing::slotsRedraw()
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    syncSettings();
    if (m_curImage.isNull())
        return;
    fUpdate(m_curImage, m_curHeader);
    if (m_settings.screenProjection)
        fUpdateScreenProjectionPixmap(m_curImage, m_curHeader);
}

void Processing::slotsRedrawProjection()
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    syncSettings();
    if (m_settings.screenProjection && !m_curImage.isNull())
        fUpdateScreenProjectionPixmap(m_curImage, m_curHeader);
}

void Processing::slotsShowInitImg()
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    syncSettings();
    m_curHeader = packageInfo();
    m_curHeader.packType = 0;
    m_curHeader.horAngleReso = 60;
    m_curHeader.maxDist = 90;
    m_curImage = QImage(640, 512, QImage::Format_ARGB32);
    m_curImage.fill(QColor(0x00, 0x1d, 0x41));
    fUpdate(m_curImage, m_curHeader);
}

void Processing::slotsBrightnessOffset(int inOffset)
{
    const double root2 = std::sqrt(2.0);
    double k = 1.0;
    for (int i = 0; i < std::abs(inOffset); ++i)
        k = inOffset > 0 ? k * root2 : k / root2;
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_brightness = k;
    qCDebug(lcFrames).noquote() << "亮度偏移：" << k;
}

void Processing::slotsGammaOffset(const QString& inGammaOffset)
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_gammaOffset = inGammaOffset.toDouble();
}

void Processing::slotsReadingFileChanged()
{
    const bool reading = m_info->isReadingFile();
    m_isReadingFile = reading;
    if (!reading)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_brightness = 1.0;
    m_gammaOffset = 0.0;
    qCDebug(lcFrames).noquote() << "亮度偏移：" << m_brightness;
}

void Processing::f_setMixMaxImgCount(int inMixMaxImgCount)
{
    if (inMixMaxImgCount <= 0) {
        // Refused rather than ending the application: the current count stays.
        qCDebug(lcFrames).noquote() << "混合图片至少需要混合一张，即显示原图";
        return;
    }
    m_mixMaxCount = inMixMaxImgCount;
}

void Processing::DBToImage(int inFormat, bool inOn)
{
    m_exportJpeg = inFormat != 0;
    m_exportImage = inOn;
}

void Processing::setImageExportFolder(const QString& folder)
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_exportFolder = folder;
}

QImage Processing::currentImage() const
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    return m_curImage;
}

packageInfo Processing::currentFrameInfo() const
{
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    return m_curHeader;
}

void Processing::run()
{
    while (m_running) {
        OrvRepeatedLog::flushDue();
        if (m_mp4Mode) {
            fMp4Step();
            continue;
        }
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
    if (result == FrameAssembler::Stored)
        return;

    packageInfo header;
    const std::size_t length = m_assembler.takeFrame(header, frameBuffer());
    const int accepted = m_assembler.completedPackets();

    // Too far behind the receiver: drop whole frames rather than queue them.
    // A frame's size is what arrived of it when that is less than its header
    // claims: a malformed header claiming 65535 packets would otherwise keep
    // the display working through a whole ring of garbage, packet by packet.
    if (m_ring->displayPending() > 3 * std::min(int(header.packNumPerFrame), accepted)) {
        m_framesBehind.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (header.packType == 4 && accepted != int(header.packNumPerFrame)) {
        ORV_LOG_REPEATED(lcFrames, QtDebugMsg,
                         QStringLiteral("jpg 数据损坏，丢弃。数据总包数：") + QString::number(header.packNumPerFrame) +
                             QStringLiteral(" 当前写入的包数：") + QString::number(accepted));
        m_framesDamaged.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (fProcessFrame(header, frameBuffer().data(), length))
        m_framesShown.fetch_add(1, std::memory_order_relaxed);
    else
        m_framesRefused.fetch_add(1, std::memory_order_relaxed);
}
