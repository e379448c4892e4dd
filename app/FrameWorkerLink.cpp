/*
 * Keeps the frame worker, and the video conversion when there is one, fed with a DisplaySettings
 * snapshot and routes what the worker and its chart report back into the InformationCenter model.
 * The snapshot is built afresh on each post: most fields come from the model, and five come from
 * members the link updates from model signals just before it posts. Each change picks a redraw
 * kind for the worker: display geometry, colour and mirror changes ask for RedrawDisplay,
 * projection changes for RedrawProjection, and the rest for RedrawNone. The conversion always gets
 * the same snapshot without a redraw kind.
 */
#include "FrameWorkerLink.h"

#include <QDebug>

#include <cmath>

#include "InformationCenter.h"
#include "Mp4Conversion.h"
#include "OrvLog.h"
#include "Processing.h"
#include "ScreenShot.h"

FrameWorkerLink::FrameWorkerLink(InformationCenter* info, Processing* worker, Mp4Conversion* mp4, QObject* parent)
    : QObject(parent),
      m_info(info),
      m_worker(worker),
      m_mp4(mp4)
{
    // All three wirings are in place before the first post, so a model change signalled after
    // construction is never lost.
    connectSettings();
    connectReports();
    connectConversion();
    // The mirror flags and sizes may have been restored before the worker existed.
    post(Processing::RedrawDisplay);
}

// Reads the model on every call, so two calls can differ; mix count, brightness, gamma offset and
// both factors come from the link's own members.
DisplaySettings FrameWorkerLink::settings() const
{
    const InformationCenter* ic = m_info;
    DisplaySettings s;
    s.colorTable = ic->colorTable();
    s.mixCount = m_mixCount;
    s.readingFile = ic->isReadingFile();
    s.brightness = m_brightness;
    s.gammaOffset = m_gammaOffset;
    s.demodulation = ic->demodulation();
    s.sumDemodulation = ic->sumDemodulation();
    s.avoidCollision = ic->isAvoidCollision();
    s.doaFreFactor = m_doaFreFactor;
    s.doaAngleFactor = m_doaAngleFactor;
    s.mirrorHor = ic->isMirrorHor();
    s.mirrorVec = ic->isMirrorVec();
    s.showSonarScale = ic->isShowSonarScale();
    s.margin = ic->showImageMargin();
    s.showWidth = ic->showImageWidth();
    s.showHeight = ic->showImageHeight();
    s.showPixelRatio = ic->showImagePixelRatio();
    s.screenProjection = ic->isScreenProjection();
    s.projectionWidth = ic->screenProjectionWidth();
    s.projectionHeight = ic->screenProjectionHeight();
    s.projectionPixelRatio = ic->screenProjectionPixelRatio();
    return s;
}

// One snapshot serves both receivers, so the worker and the conversion never see different values
// from a single change.
void FrameWorkerLink::post(int redraw)
{
    const DisplaySettings s = settings();
    m_worker->post(s, redraw);
    if (m_mp4)
        m_mp4->post(s);
}

void FrameWorkerLink::connectSettings()
{
    InformationCenter* ic = m_info;
    // Each of these seven changes alters the picture's size, colours or orientation, so the worker
    // redraws the display at once.
    for (auto display : {&InformationCenter::colorTableChanged, &InformationCenter::showImageWidthChanged,
                         &InformationCenter::showImageHeightChanged, &InformationCenter::showImagePixelRatioChanged,
                         &InformationCenter::isShowSonarScaleChanged, &InformationCenter::mirrorHorChanged,
                         &InformationCenter::isMirrorVecChanged})
        connect(ic, display, this, [this] { post(Processing::RedrawDisplay); });
    // Projection changes redraw only the projected picture.
    for (auto projection : {&InformationCenter::isScreenProjectionChanged,
                            &InformationCenter::screenProjectionWidthChanged,
                            &InformationCenter::screenProjectionHeightChanged,
                            &InformationCenter::screenProjectionPixelRatioChanged})
        connect(ic, projection, this, [this] { post(Processing::RedrawProjection); });
    // These changes only update the settings; nothing is redrawn.
    for (auto other : {&InformationCenter::demodulationChanged, &InformationCenter::sumDemodulationChanged,
                       &InformationCenter::isAvoidCollisionChanged})
        connect(ic, other, this, [this] { post(Processing::RedrawNone); });

    connect(ic, &InformationCenter::sigBrightnessOffset, this, &FrameWorkerLink::setBrightnessOffset);
    connect(ic, &InformationCenter::sigGammaOffset, this, [this](const QString& offset) {
        m_gammaOffset = offset.toDouble();
        post(Processing::RedrawNone);
    });
    connect(ic, &InformationCenter::isReadingFileChanged, this, [this] {
        // Only the start of playback resets brightness and gamma to 1.0 and 0.0; when playback
        // stops, the values stay as they are, but the settings are still posted.
        if (m_info->isReadingFile()) {
            // Playback starts with the recording's own brightness and gamma.
            m_brightness = 1.0;
            m_gammaOffset = 0.0;
            qCDebug(lcFrames).noquote() << "亮度偏移：" << m_brightness;
        }
        post(Processing::RedrawNone);
    });
    connect(ic, &InformationCenter::sigMixImgPixCount, this, [this](int count) {
        // A positive count is kept and posted to both receivers as usual.
        if (count > 0) {
            m_mixCount = count;
            post(Processing::RedrawNone);
            return;
        }
        // The worker refuses it with its log line and keeps its count.
        DisplaySettings s = settings();
        // A zero or negative count goes only to the worker, in a one-off snapshot, and m_mixCount
        // keeps its last positive value, so later snapshots carry the old count again.
        s.mixCount = count;
        m_worker->post(s);
    });
    connect(ic, &InformationCenter::sigDoaFre, this, [this](float factor) {
        m_doaFreFactor = factor;
        post(Processing::RedrawNone);
    });
    connect(ic, &InformationCenter::sigDoaAngle, this, [this](float factor) {
        m_doaAngleFactor = factor;
        post(Processing::RedrawNone);
    });
}

// Brightness is sqrt(2) raised to the offset, built by repeated multiplication or division: offset
// 2 gives 1.414 × 1.414 = 2.0, offset -2 gives 0.5, and offset 0 leaves 1.0.
void FrameWorkerLink::setBrightnessOffset(int offset)
{
    const double root2 = std::sqrt(2.0);
    double k = 1.0;
    for (int i = 0; i < std::abs(offset); ++i)
        k = offset > 0 ? k * root2 : k / root2;
    m_brightness = k;
    qCDebug(lcFrames).noquote() << "亮度偏移：" << k;
    post(Processing::RedrawNone);
}

void FrameWorkerLink::connectReports()
{
    InformationCenter* ic = m_info;
    Processing* worker = m_worker;
    DemodulationChart* chart = worker->chart();
    // The worker's view geometry becomes the model's sonar origin on screen and its
    // pixels-per-metre ratio.
    connect(worker, &Processing::sigViewGeometry, ic, [ic](const ViewGeometry& g) {
        ic->setSonarInScreenOriginX(g.originX);
        ic->setSonarInScreenOriginY(g.originY);
        ic->setScreenActualRatio(g.pixelsPerMetre);
    });
    connect(worker, &Processing::sigIsDoaType, ic, &InformationCenter::slotsIsDoaData);
    connect(worker, &Processing::sigAvoidCollisionMsgs, ic, &InformationCenter::postUpdateAvoidCollisionMsgs);
    connect(ic, &InformationCenter::sigDBToImage, worker, &Processing::DBToImage);

    connect(chart, &DemodulationChart::sigSumPointValue, ic, &InformationCenter::setSumPointValue);
    connect(chart, &DemodulationChart::sigDoaFre, ic, &InformationCenter::slotsDoaFre);
    connect(chart, &DemodulationChart::sigDoaAngle, ic, &InformationCenter::slotsDoaAngle);
    // The chart takes the model's current flag before it starts following its changes, so it is
    // right from the start.
    chart->setChartOpen(ic->isDemodulatingChart());
    connect(ic, &InformationCenter::isDemodulatingCharChanged, chart,
            [ic, chart] { chart->setChartOpen(ic->isDemodulatingChart()); });
    connect(ic, &InformationCenter::sigSelectDemodulatingChannel, chart,
            &DemodulationChart::slotsSelectDemodulatingChannel);

    // Screenshots of the current frame, composed and saved on this thread.
    auto shoot = [ic, worker](bool grid) {
        const QString path = ScreenShot::timestampedPath();
        ic->postTipsCMD(ScreenShot::tipText(path, ScreenShot::save(worker->screenShot(grid), path)));
    };
    // Queued, so the shot runs from this object's event loop after the emitting call has returned.
    connect(ic, &InformationCenter::sigScreenShotOnlySonar, this, [shoot] { shoot(false); }, Qt::QueuedConnection);
    connect(ic, &InformationCenter::sigScreenShotGrid, this, [shoot] { shoot(true); }, Qt::QueuedConnection);
}

void FrameWorkerLink::connectConversion()
{
    // Without a conversion object, nothing links the model to conversion.
    if (!m_mp4)
        return;
    InformationCenter* ic = m_info;
    Mp4Conversion* mp4 = m_mp4;
    connect(ic, &InformationCenter::sigDBToMP4, mp4, [ic, mp4](const QStringList& files) {
        // The codec is set before the start, so each run uses the model's current choice; any
        // stored value other than H264's becomes Mpeg4Part2.
        mp4->setCodec(ic->mp4Codec() == int(VideoFileWriter::Codec::H264) ? VideoFileWriter::Codec::H264
                                                                          : VideoFileWriter::Codec::Mpeg4Part2);
        mp4->fStartMp4(files);
    });
    connect(mp4, &Mp4Conversion::sigTips, ic, &InformationCenter::postTipsCMD);
    connect(mp4, &Mp4Conversion::sigProgress, ic, &InformationCenter::postDBToMP4ChangedRatio);
    connect(mp4, &Mp4Conversion::sigPauseWindow, ic, &InformationCenter::setPauseWindow);
}
