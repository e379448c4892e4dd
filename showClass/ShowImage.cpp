#include "ShowImage.h"

#include <cmath>

#include <QPainter>
#include <QQuickWindow>

#include "SameValue.h"
#include "StationConstants.h"

ShowImage::ShowImage(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_picture(512, 512)
{
    m_picture.fill(QColor::fromRgb(StationConstants::kBackground));
}

void ShowImage::paint(QPainter* painter)
{
    if (const QQuickWindow* w = window())
        setPixelRatio(w->effectiveDevicePixelRatio());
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

void ShowImage::setPixelRatio(double v)
{
    if (orvstate::sameValue(m_pixelRatio, v))
        return;
    m_pixelRatio = v;
    emit pixelRatioChanged();
}
