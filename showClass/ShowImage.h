#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QTimer>

class PictureMailbox;

// Shows the last picture of the image pipeline as a texture, one picture
// pixel per device pixel. It does no image processing: the pipeline turns,
// mirrors and scales the picture, and reports the display geometry itself.
// The item only reports the device pixel ratio its window draws at.
//
// The picture stays an image on the interface thread. The software
// adaptation paints it from that image (no copy); the other renderers upload
// it once per new picture as a texture, which a repaint for any other reason
// (a panel opening over it, a resize) reuses. Pictures that
// arrive faster than the screen refreshes are not all drawn: the item asks
// for a repaint at most once per refresh, and the newest picture is shown.
//
// A producer on another thread hands its pictures through mailbox(), so that
// they do not queue on the interface thread: the item takes the newest.
class ShowImage : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)

public:
    explicit ShowImage(QQuickItem* parent = nullptr);
    ~ShowImage() override;

    double pixelRatio() const { return m_pixelRatio; }
    const QImage& picture() const { return m_picture; }

    void setPixelRatio(double v);

    // Thread-safe hand-over of pictures (put() from any thread); the
    // producer's connection keeps the mailbox alive beyond the item.
    std::shared_ptr<PictureMailbox> mailbox() const { return m_mailbox; }

public slots:
    void setPixmap(const QPixmap& sectorImage);
    void setImage(const QImage& sectorImage);

signals:
    void pixelRatioChanged();
    // A picture from the mailbox became the item's picture.
    void pictureTaken();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void repaintPaced();

    QImage m_picture;
    std::shared_ptr<PictureMailbox> m_mailbox;
    QElapsedTimer m_sinceRepaint;
    QTimer m_pace;
    // Set by each new picture, cleared when the render thread has taken it.
    bool m_fresh = true;
    double m_pixelRatio = 1.0;
};
