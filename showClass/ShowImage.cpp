#include "ShowImage.h"

#include <cmath>

#include <QPainter>
#include <QQuickWindow>

#include "SameValue.h"

namespace {
const QColor kBackground(0x00, 0x1d, 0x41);
} // namespace

ShowImage::ShowImage(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_picture(512, 512)
{
    m_picture.fill(kBackground);
}

void ShowImage::paint(QPainter* painter)
{
    if (const QQuickWindow* w = window()) {
        const double ratio = w->effectiveDevicePixelRatio();
        if (!orvstate::sameValue(ratio, m_pixelRatio)) {
            m_pixelRatio = ratio;
            emit pixelRatioChanged();
        }
    }
    const QRectF target(0, 0, std::floor(m_picture.width() / m_pixelRatio),
                        std::floor(m_picture.height() / m_pixelRatio));
    painter->drawPixmap(target, m_picture, QRectF(m_picture.rect()));
}

void ShowImage::setPixmap(const QPixmap& sectorImage)
{
    m_picture = sectorImage;
    // update() is coalesced by the scene graph: however many pictures arrive,
    // the item is painted at most once per display refresh.
    update();
}

void ShowImage::setImage(const QImage& sectorImage)
{
    setPixmap(QPixmap::fromImage(sectorImage));
}

#define ORV_SET_EXACT(setter, member, signal) \
    void ShowImage::setter(decltype(member) v) \
    {                                         \
        if (member == v)                      \
            return;                           \
        member = v;                           \
        emit signal();                        \
    }
#define ORV_SET_REAL(setter, member, signal) \
    void ShowImage::setter(double v)         \
    {                                        \
        if (orvstate::sameValue(member, v))             \
            return;                          \
        member = v;                          \
        emit signal();                       \
    }

ORV_SET_EXACT(setPackType, m_packType, packTypeChanged)
ORV_SET_EXACT(setIsMirrorVec, m_isMirrorVec, isMirrorVecChanged)
ORV_SET_EXACT(setIsDemodulation, m_isDemodulation, isDemodulationChanged)
ORV_SET_REAL(setSonarOriginX, m_sonarOriginX, sonarOriginXChanged)
ORV_SET_REAL(setSonarOriginY, m_sonarOriginY, sonarOriginYChanged)
ORV_SET_REAL(setScreenActualRatio, m_screenActualRatio, screenActualRatioChanged)
ORV_SET_REAL(setMaxDist, m_maxDist, maxDistChanged)
ORV_SET_REAL(setHorAngle, m_horAngle, horAngleChanged)
ORV_SET_REAL(setPixelRatio, m_pixelRatio, pixelRatioChanged)

#undef ORV_SET_EXACT
#undef ORV_SET_REAL

void ShowImage::setIsMirrorHor(bool v)
{
    if (m_isMirrorHor == v)
        return;
    m_isMirrorHor = v;
    emit isMirrorHorChanged();
    update(); // the pipeline mirrors the picture; the item only repaints
}

void ShowImage::setArcCount(int v)
{
    if (m_arcCount == v)
        return;
    m_arcCount = v;
    emit arcCountChanged();
    update();
}

void ShowImage::setChord(int v)
{
    if (m_chord == v)
        return;
    m_chord = v;
    emit chordChanged();
    update();
}
