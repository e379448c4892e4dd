#include "ShowImage.h"

#include <cmath>
#include <memory>

#include <QPainter>
#include <QQuickWindow>
#include <QScreen>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include "PictureMailbox.h"
#include "SameValue.h"
#include "StationConstants.h"

namespace {

// The picture's texture lives as long as the node that draws it, on the
// render thread: the item may be gone before the scene graph lets go.
class PictureNode : public QSGNode
{
public:
    explicit PictureNode(QSGImageNode* image) : m_image(image) { appendChildNode(image); }

    void show(QSGTexture* texture)
    {
        m_image->setTexture(texture);
        m_texture.reset(texture);
    }
    QSGImageNode* image() const { return m_image; }
    bool hasTexture() const { return m_texture != nullptr; }

private:
    QSGImageNode* m_image;
    std::unique_ptr<QSGTexture> m_texture;
};

// The software adaptation draws on the interface thread with a painter: the
// picture is drawn from the image the item holds (shared with the pipeline),
// with no texture, which there would be a pixmap copy of every picture.
class PicturePaintNode : public QSGRenderNode
{
public:
    explicit PicturePaintNode(QQuickWindow* window) : m_window(window) {}

    void show(const QImage& picture, const QRectF& rect, bool smooth)
    {
        m_picture = picture;
        m_rect = rect;
        m_smooth = smooth;
    }

    void render(const RenderState* state) override
    {
        QSGRendererInterface* ri = m_window->rendererInterface();
        auto* painter = static_cast<QPainter*>(ri->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        // The clip first: setting it is relative to the transform in force.
        const QRegion* clip = state->clipRegion();
        if (clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
        painter->drawImage(m_rect, m_picture);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override
    {
        return m_picture.hasAlphaChannel() ? BoundedRectRendering : RenderingFlags(BoundedRectRendering | OpaqueRendering);
    }
    QRectF rect() const override { return m_rect; }

private:
    QQuickWindow* m_window;
    QImage m_picture;
    QRectF m_rect;
    bool m_smooth = false;
};

} // namespace

ShowImage::ShowImage(QQuickItem* parent)
    : QQuickItem(parent), m_picture(512, 512, QImage::Format_RGB32)
{
    m_picture.fill(QColor::fromRgb(StationConstants::kBackground));
    setFlag(ItemHasContents);
    // Made inside a window, the item missed the scene change (it reached the
    // base class while this one was being constructed).
    if (const QQuickWindow* w = window())
        m_pixelRatio = w->effectiveDevicePixelRatio();
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, [this] {
        m_sinceRepaint.start();
        update();
    });
    m_mailbox = std::make_shared<PictureMailbox>(this, [this] {
        QImage newest;
        if (!m_mailbox->take(&newest))
            return;
        setImage(newest);
        emit pictureTaken();
    });
}

ShowImage::~ShowImage()
{
    m_mailbox->detach();
}

void ShowImage::setPixmap(const QPixmap& sectorImage)
{
    setImage(sectorImage.toImage());
}

void ShowImage::setImage(const QImage& sectorImage)
{
    m_picture = sectorImage;
    m_fresh = true;
    repaintPaced();
}

void ShowImage::repaintPaced()
{
    if (m_pace.isActive())
        return; // the repaint already asked for will show this picture
    const QQuickWindow* w = window();
    const double hz = w && w->screen() ? w->screen()->refreshRate() : 0;
    const qint64 period = hz > 1 ? qint64(1000.0 / hz) : 0;
    const qint64 since = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : period;
    if (since >= period) {
        m_sinceRepaint.start();
        update();
    } else {
        m_pace.start(int(period - since));
    }
}

QSGNode* ShowImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* w = window();
    if (!w || m_picture.isNull()) {
        delete old;
        m_fresh = true;
        return nullptr;
    }
    // The ratio the pipeline was told when it formed the picture.
    const double ratio = m_pixelRatio > 0 ? m_pixelRatio : 1.0;
    const QRectF rect(0, 0, std::floor(m_picture.width() / ratio), std::floor(m_picture.height() / ratio));
    if (w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node = static_cast<PicturePaintNode*>(old);
        if (!node)
            node = new PicturePaintNode(w);
        node->show(m_picture, rect, smooth());
        node->markDirty(QSGNode::DirtyMaterial);
        m_fresh = false;
        return node;
    }
    auto* node = static_cast<PictureNode*>(old);
    if (!node)
        node = new PictureNode(w->createImageNode());
    if (m_fresh || !node->hasTexture()) {
        const auto options = m_picture.hasAlphaChannel() ? QQuickWindow::TextureHasAlphaChannel
                                                         : QQuickWindow::CreateTextureOptions();
        node->show(w->createTextureFromImage(m_picture, options));
        m_fresh = false;
    }
    node->image()->setRect(rect);
    node->image()->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

void ShowImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange && value.window)
        setPixelRatio(value.window->effectiveDevicePixelRatio());
    else if (change == ItemDevicePixelRatioHasChanged)
        setPixelRatio(value.realValue);
    if (change == ItemSceneChange)
        m_fresh = true; // a new window means a new scene graph
    QQuickItem::itemChange(change, value);
}

void ShowImage::setPixelRatio(double v)
{
    if (orvstate::sameValue(m_pixelRatio, v))
        return;
    m_pixelRatio = v;
    emit pixelRatioChanged();
    update();
}
