#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "PictureMailbox.h"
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

namespace {
QImage filled(Qt::GlobalColor colour)
{
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}
} // namespace

// Pictures handed from another thread while the interface thread is busy do
// not queue: the newest replaces the waiting one, the others are counted as
// superseded, and the item takes the newest once, then the next hand-over
// again; the window shows what was taken.
TEST(ShowImage, TakesTheNewestPictureFromItsMailbox)
{
    Stage stage;
    std::shared_ptr<PictureMailbox> box = stage.item->mailbox();
    QSignalSpy taken(stage.item, &ShowImage::pictureTaken);
    const Qt::GlobalColor burst[] = {Qt::red, Qt::yellow, Qt::cyan, Qt::magenta, Qt::green};
    std::vector<qint64> keys;
    std::thread producer([&] {
        for (Qt::GlobalColor c : burst) {
            const QImage picture = filled(c);
            keys.push_back(picture.cacheKey());
            box->put(picture);
        }
    });
    producer.join(); // no event ran meanwhile: the interface thread stood still

    ASSERT_TRUE(waitUntil([&] { return taken.count() > 0; }));
    EXPECT_EQ(stage.item->picture().cacheKey(), keys.back()) << "the newest, shared, not a copy";
    EXPECT_EQ(box->superseded(), uint64_t(std::size(burst) - 1));
    ASSERT_TRUE(stage.shows({78, 38}, Qt::green));
    QImage none;
    EXPECT_FALSE(box->take(&none)) << "nothing left waiting";

    std::thread([&] { box->put(filled(Qt::blue)); }).join();
    ASSERT_TRUE(waitUntil([&] { return taken.count() > 1; }));
    EXPECT_EQ(taken.count(), 2);
    EXPECT_EQ(box->superseded(), uint64_t(std::size(burst) - 1));
    ASSERT_TRUE(stage.shows({78, 38}, Qt::blue));
}

// The producer keeps the mailbox beyond the item: a picture waiting as the
// item goes, and pictures handed after, reach nobody and harm nothing.
TEST(ShowImage, MailboxOutlivesItsItem)
{
    auto* item = new ShowImage;
    std::shared_ptr<PictureMailbox> box = item->mailbox();
    box->put(filled(Qt::red)); // its call is queued to the item
    delete item;
    std::thread([&] { box->put(filled(Qt::green)); }).join();
    QCoreApplication::processEvents(); // the queued call went with the item
    EXPECT_EQ(box->superseded(), 1u);
    QImage waiting;
    ASSERT_TRUE(box->take(&waiting));
    EXPECT_EQ(waiting.pixelColor(0, 0), QColor(Qt::green));
}
