#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "SameValue.h"
#include "ShowImage.h"
#include "StationConstants.h"
#include "Wait.h"

namespace {

// A window with the item at its top-left corner, rendered by the software
// scene graph so that grabbing works on the offscreen platform.
struct Stage {
    QQuickWindow window;
    ShowImage* item;
    Stage()
    {
        window.resize(600, 600);
        item = new ShowImage(window.contentItem());
        item->setSize(QSizeF(600, 600));
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));
        // The first frame paints the item once.
        EXPECT_TRUE(waitUntil([&] { return swapped.count() > 0; }));
    }
    // Waits until the window has drawn a frame with what changed so far.
    bool frame()
    {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        return waitUntil([&] { return swapped.count() > 0; });
    }
    QImage grab() { return window.grabWindow(); }
    // Waits until a drawn frame has the colour at the point: a picture that
    // follows another within one screen refresh is drawn at the next one.
    bool shows(QPoint at, const QColor& colour)
    {
        return waitUntil([&] { return frame() && grab().pixelColor(at) == colour; });
    }
};

} // namespace

TEST(ShowImage, PixelRatioNotifiesOnlyOnRealChange)
{
    ShowImage item;
    QSignalSpy ratio(&item, &ShowImage::pixelRatioChanged);

    item.setPixelRatio(1.0000000000001);
    EXPECT_EQ(ratio.count(), 0);
    item.setPixelRatio(1.25);
    EXPECT_EQ(ratio.count(), 1);
    item.setPixelRatio(1.25);
    EXPECT_EQ(ratio.count(), 1);

    EXPECT_FALSE(orvstate::sameValue(0.0, 1e-30)) << "zero and any non-zero value differ";
    EXPECT_TRUE(orvstate::sameValue(0.0, 0.0));
}

TEST(ShowImage, PaintsOnePicturePixelPerDevicePixel)
{
    Stage stage;
    const double ratio = stage.window.effectiveDevicePixelRatio();
    stage.item->update();
    ASSERT_TRUE(stage.frame());

    // The placeholder: 512 x 512 of #001d41 in device pixels (the grab is in device pixels).
    QImage shot = stage.grab();
    EXPECT_EQ(shot.pixelColor(508, 5), QColor::fromRgba(StationConstants::kBackground));

    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    stage.item->setImage(red);
    ASSERT_TRUE(stage.frame());
    shot = stage.grab();
    EXPECT_EQ(shot.pixelColor(98, 48), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(110, 10), QColor(Qt::red)) << "not stretched to the item";
    EXPECT_DOUBLE_EQ(stage.item->pixelRatio(), ratio);
}

TEST(ShowImage, ReportsTheWindowsDevicePixelRatioOnce)
{
    Stage stage;
    if (stage.window.effectiveDevicePixelRatio() == 1.0)
        GTEST_SKIP() << "runs under QT_SCALE_FACTOR=2 (see the second CTest entry)";
    // The first paint already reported it; a repaint must not report again.
    QSignalSpy spy(stage.item, &ShowImage::pixelRatioChanged);
    stage.item->update();
    ASSERT_TRUE(stage.frame());
    stage.grab();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_DOUBLE_EQ(stage.item->pixelRatio(), 2.0);
    // At ratio 2 the 512-pixel placeholder covers 256 logical pixels.
    const QImage shot = stage.grab();
    EXPECT_EQ(shot.pixelColor(2 * 250, 10), QColor::fromRgba(StationConstants::kBackground));
    EXPECT_NE(shot.pixelColor(2 * 260, 10), QColor::fromRgba(StationConstants::kBackground));
}

// The interface thread keeps the pipeline's image as it came (no conversion,
// no copy); a picture given as a pixmap shows the same. Of pictures that
// arrive in a burst, the newest is shown.
TEST(ShowImage, ShowsImagesAndPixmapsAlike)
{
    Stage stage;
    struct Case { const char* name; Qt::GlobalColor colour; bool asPixmap; };
    for (const Case& c : {Case{"image", Qt::green, false}, Case{"pixmap", Qt::blue, true}}) {
        SCOPED_TRACE(c.name);
        QImage older(80, 40, QImage::Format_RGB32);
        older.fill(Qt::yellow);
        stage.item->setImage(older);
        QImage picture(80, 40, QImage::Format_RGB32);
        picture.fill(c.colour);
        if (c.asPixmap) {
            stage.item->setPixmap(QPixmap::fromImage(picture));
        } else {
            stage.item->setImage(picture);
            EXPECT_EQ(stage.item->picture().cacheKey(), picture.cacheKey()) << "the image is shared, not converted";
        }
        ASSERT_TRUE(stage.shows({78, 38}, c.colour));
        EXPECT_NE(stage.grab().pixelColor(82, 10), QColor(c.colour));
    }
}

// A repaint for another reason reuses the uploaded picture; moving the item
// into another window (a new scene graph) shows it there as well.
TEST(ShowImage, KeepsItsPictureAcrossRepaintsAndWindows)
{
    Stage stage;
    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    stage.item->setImage(red);
    ASSERT_TRUE(stage.shows({98, 48}, Qt::red));
    stage.item->setOpacity(0.999); // repaints the item without a new picture
    ASSERT_TRUE(stage.frame());
    ASSERT_TRUE(stage.frame());
    EXPECT_EQ(stage.grab().pixelColor(50, 25).red(), 255);
    stage.item->setOpacity(1.0);

    Stage other;
    stage.item->setParentItem(other.window.contentItem());
    ASSERT_TRUE(other.frame());
    EXPECT_EQ(other.grab().pixelColor(98, 48), QColor(Qt::red));
    ASSERT_TRUE(stage.frame());
    EXPECT_NE(stage.grab().pixelColor(50, 25), QColor(Qt::red)) << "gone from the first window";
    // Back in its first window before either is destroyed.
    stage.item->setParentItem(stage.window.contentItem());
    ASSERT_TRUE(stage.frame());
}
