// The ruler and the obstacle-avoidance canvas and table on the whole main
// screen, with the display geometry set in the state model as the display
// item reports it.
#include "MainScreenHarness.h"
#include "PipelineSupport.h"

#include <algorithm>

#include <QJSValue>
#include <QSignalSpy>

namespace {

class OverlayTest : public MainScreenHarness
{
protected:
    void SetUp() override
    {
        MainScreenHarness::SetUp();
        if (HasFatalFailure())
            return;
        // 10 px per metre, the sonar at (500, 450) of the picture area.
        m_center->setProperty("screenActualRatio", 10.0);
        m_center->setProperty("sonarInScreenOriginX", 500.0);
        m_center->setProperty("sonarInScreenOriginY", 450.0);
    }

    // A point of the picture area (where the overlays lie) in the window.
    QPoint onPicture(int x, int y) const { return item("ruler")->mapToScene(QPointF(x, y)).toPoint(); }

    QObject* ruler() const { return find("ruler"); }
    QString rulerText() const
    {
        return ruler()->property("positionText").toString() + " " + ruler()->property("measureText").toString();
    }
    void moveTo(QPoint p) { QTest::mouseMove(m_window, p); }

    // Presses at p, moves by delta in small steps (clamped to the window) and
    // lets go. (0, 0) would mean the window's centre to QTest.
    void dragFrom(QPoint p, QPoint delta)
    {
        const QRect inside(1, 1, m_window->width() - 2, m_window->height() - 2);
        auto clamp = [&](QPoint q) {
            return QPoint(std::clamp(q.x(), inside.left(), inside.right()), std::clamp(q.y(), inside.top(), inside.bottom()));
        };
        QTest::mousePress(m_window, Qt::LeftButton, {}, p);
        const int steps = 50;
        // One pixel first: a drag starts where the pointer first moves.
        QTest::mouseMove(m_window, p + QPoint(delta.x() > 0 ? 1 : delta.x() < 0 ? -1 : 0,
                                              delta.y() > 0 ? 1 : delta.y() < 0 ? -1 : 0));
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, clamp(p + delta * i / steps));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, clamp(p + delta));
    }

    QVariantList tableRows() const { return item("avoidanceTable")->property("targets").toList(); }
};

TEST_F(OverlayTest, RulerMeasuresPositionLengthAndBearing)
{
    EXPECT_FALSE(item("ruler")->isVisible());
    click(item("rangingButton"));
    ASSERT_TRUE(item("ruler")->isVisible());

    clickAt(onPicture(600, 50));
    EXPECT_EQ(ruler()->property("clicks").toInt(), 1);
    // The end follows the pointer until the second click.
    moveTo(onPicture(560, 150));
    moveTo(onPicture(600, 250));
    EXPECT_EQ(rulerText(), "10.00m,20.00m, 20.00m,26.57°");
    clickAt(onPicture(600, 250));
    EXPECT_EQ(ruler()->property("clicks").toInt(), 2);
    moveTo(onPicture(650, 200));
    EXPECT_EQ(rulerText(), "10.00m,20.00m, 20.00m,26.57°");
    saveScreenshot(QStringLiteral("ruler.png"));

    m_center->setProperty("isMirrorHor", true);
    EXPECT_EQ(rulerText(), "-10.00m,20.00m, 20.00m,-26.57°");
    m_center->setProperty("isMirrorVec", true);
    EXPECT_EQ(ruler()->property("positionText").toString(), "-10.00m,-20.00m,");
    m_center->setProperty("isMirrorHor", false);
    m_center->setProperty("isMirrorVec", false);

    // Short ranges show the length with 4 decimals.
    m_center->setProperty("maxDist", 1.5);
    EXPECT_EQ(ruler()->property("measureText").toString(), "20.0000m,26.57°");

    // A third click clears; the next one starts again.
    clickAt(onPicture(650, 200));
    EXPECT_EQ(ruler()->property("clicks").toInt(), 0);
    clickAt(onPicture(400, 350));
    EXPECT_EQ(ruler()->property("clicks").toInt(), 1);

    // Switching ranging off, or direction-of-arrival data, hides and clears it.
    click(item("rangingButton"));
    EXPECT_FALSE(item("ruler")->isVisible());
    EXPECT_EQ(ruler()->property("clicks").toInt(), 0);
    // A scale that changed while it was hidden is the one it measures with
    // once shown again.
    m_center->setProperty("screenActualRatio", 20.0);
    click(item("rangingButton"));
    ASSERT_TRUE(item("ruler")->isVisible());
    clickAt(onPicture(600, 50));
    moveTo(onPicture(600, 250));
    EXPECT_EQ(rulerText(), "5.00m,10.00m, 10.0000m,26.57°");
    m_center->setProperty("isDoaData", true);
    EXPECT_FALSE(item("ruler")->isVisible());
    EXPECT_TRUE(item("doaLine")->isVisible());
}

TEST_F(OverlayTest, AvoidanceMessagesFillTheTableAndSkipShortParts)
{
    LogCapture log;
    QQuickItem* table = item("avoidanceTable");
    EXPECT_FALSE(table->isVisible());
    m_center->setProperty("isAvoidCollision", true);
    ASSERT_TRUE(table->isVisible());
    EXPECT_TRUE(item("avoidanceCanvas")->isVisible());

    emit m_center->sigUpdateAvoidCollisionMsgs("1.5,10,200;3.5,4;-2.25,7.125,90");
    const QVariantList rows = tableRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("x").toString(), "1.50");
    EXPECT_EQ(rows[0].toMap().value("y").toString(), "10.00");
    EXPECT_EQ(rows[0].toMap().value("strength").toInt(), 200);
    EXPECT_EQ(rows[1].toMap().value("x").toString(), "-2.25");
    EXPECT_EQ(rows[1].toMap().value("y").toString(), "7.13");
    EXPECT_EQ(log.count("避碰目标信息有误，不足3 个"), 1);
    // The same fault in the next frames is summed, not logged per frame.
    emit m_center->sigUpdateAvoidCollisionMsgs("3.5,4");
    emit m_center->sigUpdateAvoidCollisionMsgs("3.5,4");
    EXPECT_EQ(log.count("避碰目标信息有误，不足3 个"), 1);
    EXPECT_TRUE(tableRows().isEmpty());

    // No targets: an empty table and no complaint.
    emit m_center->sigUpdateAvoidCollisionMsgs("1,2,3");
    emit m_center->sigUpdateAvoidCollisionMsgs("");
    EXPECT_TRUE(tableRows().isEmpty());

    QStringList many;
    for (int i = 0; i < 14; ++i)
        many << QStringLiteral("%1,%2,%3").arg(i * 0.5 - 3).arg(5 + i).arg(100 + i * 10);
    emit m_center->sigUpdateAvoidCollisionMsgs(many.join(';'));
    EXPECT_EQ(tableRows().size(), 14);
    grabPicture().save(QStringLiteral(ORV_TEST_ARTIFACTS "/avoidance_table.png"));

    m_center->setProperty("isAvoidCollision", false);
    EXPECT_FALSE(table->isVisible());
    EXPECT_FALSE(item("avoidanceCanvas")->isVisible());
    EXPECT_EQ(tableRows().size(), 14); // kept while hidden
}

TEST_F(OverlayTest, AvoidanceTableGeometryDragAndResize)
{
    m_center->setProperty("isAvoidCollision", true);
    QQuickItem* table = item("avoidanceTable");
    QQuickItem* area = table->parentItem();
    EXPECT_DOUBLE_EQ(table->width(), area->width() * 0.3);
    EXPECT_DOUBLE_EQ(table->height(), area->height() * 0.5);
    EXPECT_DOUBLE_EQ(table->opacity(), 0.6);
    EXPECT_DOUBLE_EQ(table->property("rowHeight").toDouble(), table->height() / 11);
    EXPECT_NEAR(table->x() + table->width(), area->width(), 10);
    QObject* scroll = find("avoidanceScrollBar");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->property("policy").toInt(), 2); // ScrollBar.AlwaysOn

    // Dragged by its header, and never out of the picture area.
    QQuickItem* header = item("avoidanceHeader");
    const QPointF before(table->x(), table->y());
    dragFrom(header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint(), QPoint(-300, 100));
    EXPECT_NEAR(table->x(), before.x() - 300, 12);
    EXPECT_NEAR(table->y(), before.y() + 100, 12);
    dragFrom(header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint(), QPoint(-1000, -1000));
    EXPECT_DOUBLE_EQ(table->x(), 0);
    EXPECT_DOUBLE_EQ(table->y(), 0);

    // Resized from its edges, at least 50 x 50 and within the area.
    dragFrom(table->mapToScene(QPointF(table->width() - 2, table->height() / 2)).toPoint(), QPoint(-1000, 0));
    EXPECT_DOUBLE_EQ(table->width(), 50);
    dragFrom(table->mapToScene(QPointF(table->width() / 2, table->height() - 2)).toPoint(), QPoint(0, 1000));
    EXPECT_DOUBLE_EQ(table->height(), area->height());
    dragFrom(table->mapToScene(QPointF(table->width() - 2, 100)).toPoint(), QPoint(300, 0));
    EXPECT_NEAR(table->width(), 350, 2);
    // From the left and top edges the box keeps its right and bottom sides.
    table->setX(100);
    table->setY(100);
    table->setHeight(300);
    const qreal right = table->x() + table->width();
    dragFrom(table->mapToScene(QPointF(2, 100)).toPoint(), QPoint(-60, 0));
    EXPECT_NEAR(table->x(), 42, 1);
    EXPECT_NEAR(table->x() + table->width(), right, 1e-6);
    dragFrom(table->mapToScene(QPointF(100, 2)).toPoint(), QPoint(0, 400));
    EXPECT_NEAR(table->height(), 50, 1e-6);
    EXPECT_NEAR(table->y() + table->height(), 400, 1e-6);
    grabPicture().save(QStringLiteral(ORV_TEST_ARTIFACTS "/avoidance_table_moved.png"));
}

TEST_F(OverlayTest, AvoidanceMarksSitAroundTheTargetsFromTheSonar)
{
    m_center->setProperty("isAvoidCollision", true);
    emit m_center->sigUpdateAvoidCollisionMsgs("1.00,5.00,200");
    QObject* canvas = find("avoidanceCanvas");
    const QVariantMap target{{"x", "1.00"}, {"y", "5.00"}, {"strength", 200}};
    EXPECT_EQ(call(canvas, "markOffset", target).toPointF(), QPointF(10, -50));

    // The outline around (510, 400) of the picture: lit on its left edge, dark in its middle.
    const qreal halfWidth = item("avoidanceCanvas")->width() * 0.005;
    auto litNear = [](const QImage& shot, int x, int y) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = shot.pixelColor(x + dx, y);
            if (c.red() > 150 && c.green() > 150 && c.blue() > 150)
                return true;
        }
        return false;
    };
    const int markY = onPicture(0, 400).y();
    QImage shot = grabPicture();
    shot.save(QStringLiteral(ORV_TEST_ARTIFACTS "/avoidance_marks.png"));
    EXPECT_TRUE(litNear(shot, qRound(510 - halfWidth), markY));
    EXPECT_FALSE(litNear(shot, 510, markY));

    // Flipped left-right the mark moves to the other side; up-down it stays.
    m_center->setProperty("isMirrorHor", true);
    m_center->setProperty("isMirrorVec", true);
    EXPECT_EQ(call(canvas, "markOffset", target).toPointF(), QPointF(-10, -50));
    shot = grabPicture();
    EXPECT_TRUE(litNear(shot, qRound(490 - halfWidth), markY));
    EXPECT_FALSE(litNear(shot, qRound(510 - halfWidth), markY));
}

// A hidden overlay makes no drawing surface: each would be the picture's
// size, made and cleared on every new geometry before the picture is drawn.
// Shown, it paints.
TEST_F(OverlayTest, HiddenOverlaysMakeNoDrawingSurfaceUntilShown)
{
    auto hasSurface = [&](const char* name) {
        const QJSValue context = find(name)->property("context").value<QJSValue>();
        return !context.isUndefined() && !context.isNull();
    };
    // Another geometry while every overlay is hidden.
    m_center->setProperty("screenActualRatio", 20.0);
    m_center->setProperty("sonarInScreenOriginX", 400.0);
    grabPicture();
    for (const char* name : {"ruler", "doaLine", "demodulationCrosshair", "avoidanceCanvas"}) {
        EXPECT_FALSE(item(name)->isVisible()) << name;
        EXPECT_FALSE(hasSurface(name)) << name;
    }
    m_center->setProperty("isAvoidCollision", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasSurface("avoidanceCanvas"); }, 10000));
    click(item("rangingButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasSurface("ruler"); }, 10000));
}

// A fixed measurement is drawn again when the picture under it changes (a
// flip, another scale or range), so that the drawn numbers are the new ones.
TEST_F(OverlayTest, FixedRulerIsRedrawnWhenThePictureChanges)
{
    click(item("rangingButton"));
    clickAt(onPicture(600, 50));
    clickAt(onPicture(600, 250));
    ASSERT_EQ(ruler()->property("clicks").toInt(), 2);
    QSignalSpy painted(ruler(), SIGNAL(painted()));
    struct Case { const char* name; const char* property; QVariant value; const char* text; };
    const Case cases[] = {
        {"flipped left-right", "isMirrorHor", true, "-10.00m,20.00m, 20.00m,-26.57°"},
        {"flipped back", "isMirrorHor", false, "10.00m,20.00m, 20.00m,26.57°"},
        {"flipped up-down", "isMirrorVec", true, "10.00m,-20.00m, 20.00m,153.43°"},
        {"another scale", "screenActualRatio", 20.0, "5.00m,-10.00m, 10.00m,153.43°"},
        {"a short range", "maxDist", 1.5, "10.0000m,153.43°"},
    };
    for (const Case& c : cases) {
        painted.clear();
        m_center->setProperty(c.property, c.value);
        ASSERT_TRUE(painted.wait(3000)) << c.name;
        EXPECT_EQ(ruler()->property("clicks").toInt(), 2) << c.name;
        EXPECT_TRUE(rulerText().endsWith(QString::fromUtf8(c.text))) << c.name << " " << rulerText().toStdString();
    }
}

// At the edges of the picture the two lines of text stay inside it.
TEST_F(OverlayTest, RulerTextStaysInsideAtTheEdges)
{
    click(item("rangingButton"));
    QQuickItem* r = item("ruler");
    const int w = int(r->width()), h = int(r->height());
    struct Case { const char* name; QPoint end; };
    const Case cases[] = {
        {"middle", {w / 2, h / 2}},
        {"right edge", {w - 3, h / 2}},
        {"top", {w / 2, 3}},
        {"bottom", {w / 2, h - 3}},
        {"bottom right", {w - 3, h - 3}},
        {"top left", {3, 3}},
    };
    // Pressed through the ruler itself: panels and the toolbar lie over the edges.
    auto press = [&](QPoint p) { QMetaObject::invokeMethod(r, "press", Q_ARG(QVariant, p.x()), Q_ARG(QVariant, p.y())); };
    for (const Case& c : cases) {
        press(QPoint(w / 3, h / 3));
        press(c.end);
        ASSERT_EQ(ruler()->property("clicks").toInt(), 2) << c.name;
        const QRectF label = ruler()->property("labelRect").toRectF();
        EXPECT_GT(label.width(), 100) << c.name;
        EXPECT_GE(label.left(), 0) << c.name;
        EXPECT_GE(label.top(), 0) << c.name;
        EXPECT_LE(label.right(), w) << c.name;
        EXPECT_LE(label.bottom(), h) << c.name;
        if (std::string(c.name) == "bottom right")
            saveScreenshot(QStringLiteral("ruler_corner.png"));
        press(QPoint(w / 3, h / 3)); // clears
    }
}

} // namespace
