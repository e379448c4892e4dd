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
