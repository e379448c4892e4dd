#pragma once

#include <QImage>
#include <QPixmap>
#include <QQuickPaintedItem>

// Shows the last picture of the image pipeline, painted one picture pixel per
// device pixel. It does no image processing: the pipeline turns, mirrors and
// scales the picture, and reports the display geometry itself. The item only
// reports the device pixel ratio its window paints at.
class ShowImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)

public:
    explicit ShowImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    double pixelRatio() const { return m_pixelRatio; }
    const QPixmap& picture() const { return m_picture; }

    void setPixelRatio(double v);

public slots:
    void setPixmap(const QPixmap& sectorImage);
    // The pipeline forms its pictures off the UI thread as images; they become
    // pixmaps here, on the UI thread.
    void setImage(const QImage& sectorImage);

signals:
    void pixelRatioChanged();

private:
    QPixmap m_picture;
    double m_pixelRatio = 1.0;
};
