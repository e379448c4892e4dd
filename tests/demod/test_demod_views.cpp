// The demodulation chart window, its place in the application object, and
// the two overlays that read the demodulation and direction-of-arrival
// displays (DOA line, demodulation crosshair).
#include <QApplication>
#include <QChart>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <memory>

#include "CmdDialog.h"
#include "DemodulationCurve.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "MainWindow.h"
#include "Processing.h"
#include "ShowImage.h"
#include "Wait.h"

namespace {

// Snapshot of one value axis, so a test compares minimum, maximum and tick count together and can
// label a failure with the input that caused it.
struct AxisState {
    double min, max;
    int ticks;
};

// Reads the three values straight off the axis, so the axis pointer must not be null.
AxisState stateOf(const QValueAxis* axis)
{
    return {axis->min(), axis->max(), axis->tickCount()};
}

// Checks all six axes of a window against their starting ranges, and checks that each axis's range
// text reads "min,max" in the same form the fields accept.
void expectDefaults(const DemodulationCurve& w)
{
    // One row per axis: the text rangeText reports, then the minimum, maximum and tick count the
    // axis holds. The tick count is not part of the text.
    const struct {
        DemodulationCurve::Axis axis;
        const char* text;
        double min, max;
        int ticks;
    } defaults[] = {
        {DemodulationCurve::StrengthX, "0,1500", 0, 1500, 16}, {DemodulationCurve::StrengthY, "0,280", 0, 280, 5},
        {DemodulationCurve::PhaseX, "0,1500", 0, 1500, 16},    {DemodulationCurve::PhaseY, "-4,4", -4, 4, 5},
        {DemodulationCurve::ContrastX, "0,130", 0, 130, 14},   {DemodulationCurve::ContrastY, "0,280", 0, 280, 5},
    };
    for (const auto& d : defaults) {
        const AxisState s = stateOf(w.axis(d.axis));
        // Streaming the row's text into each expectation names the failing axis in the report.
        EXPECT_EQ(s.min, d.min) << d.text;
        EXPECT_EQ(s.max, d.max) << d.text;
        EXPECT_EQ(s.ticks, d.ticks) << d.text;
        EXPECT_EQ(w.rangeText(d.axis), QString::fromLatin1(d.text));
    }
}

// A new window has its title and geometry, three charts with fixed titles, a shared placeholder in
// each range field, and the default axes.
TEST(ChartWindow, TitlesLayoutAndDefaultAxes)
{
    DemodulationCurve w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("解调数据折线图"));
    EXPECT_EQ(w.geometry(), QRect(100, 100, 1000, 600));
    const QString titles[] = {QStringLiteral("强度"), QStringLiteral("相位"), QStringLiteral("通道对比")};
    // Each curve's series must already sit in a chart with the matching title, no visible legend,
    // OpenGL drawing off and exactly two axes attached.
    for (int c = 0; c < DemodulationCurve::CurveCount; ++c) {
        QLineSeries* s = w.series(DemodulationCurve::Curve(c));
        ASSERT_TRUE(s->chart());
        EXPECT_EQ(s->chart()->title(), titles[c]);
        EXPECT_FALSE(s->chart()->legend()->isVisible());
        EXPECT_FALSE(s->useOpenGL());
        EXPECT_EQ(s->attachedAxes().size(), 2);
    }
    for (int a = 0; a < DemodulationCurve::AxisCount; ++a)
        EXPECT_EQ(w.rangeInput(DemodulationCurve::Axis(a))->placeholderText(), QStringLiteral("0,0,0"));
    EXPECT_EQ(w.setButton()->text(), QStringLiteral("设置"));
    expectDefaults(w);
}

// What typed text does to the strength X axis. A missing or unreadable field keeps the axis's
// value: "10,20" keeps 16 ticks, "x,900" keeps minimum 0, and "" or "700" change nothing. The tick
// field is cut to an integer, so "7.9" gives 7 and "50.5" gives 50. Fields after the third are
// ignored.
TEST(ChartWindow, RangeInputsSetTheAxes)
{
    const struct {
        const char* input;
        double min, max;
        int ticks;
    } cases[] = {
        {"0,500,6", 0, 500, 6},  {"10,20", 10, 20, 16},  {"", 0, 1500, 16},      {"700", 0, 1500, 16},
        {"x,900", 0, 900, 16},   {"5,50,7.9,1", 5, 50, 7}, {"1,2,2", 1, 2, 2}, {"1,2,50.5", 1, 2, 50},
    };
    for (const auto& c : cases) {
        // A fresh window per case, so each input starts from the defaults.
        DemodulationCurve w;
        w.rangeInput(DemodulationCurve::StrengthX)->setText(QString::fromLatin1(c.input));
        // The button applies all six range fields in one pass.
        w.setButton()->click();
        const AxisState s = stateOf(w.axis(DemodulationCurve::StrengthX));
        EXPECT_EQ(s.min, c.min) << c.input;
        EXPECT_EQ(s.max, c.max) << c.input;
        EXPECT_EQ(s.ticks, c.ticks) << c.input;
        // rangeText reports the text as typed, even when it left the axis unchanged, as "700"
        // does.
        EXPECT_EQ(w.rangeText(DemodulationCurve::StrengthX), QString::fromLatin1(c.input));
        // The other axes had empty fields and stay as they were.
        EXPECT_EQ(stateOf(w.axis(DemodulationCurve::ContrastX)).max, 130) << c.input;
        EXPECT_EQ(w.rangeText(DemodulationCurve::PhaseY), QString()) << c.input;
    }
}

// Curves are held by storeCurves and drawn only by showCurves, and each call replaces the whole
// set.
TEST(ChartWindow, ShowsTheLastSeriesItWasGiven)
{
    DemodulationCurve w;
    // Three lists of different lengths, so a curve drawn into the wrong series would show.
    const QList<QPointF> strength{{0, 1}, {1, 2}}, phase{{0, -1}}, contrast{{0, 9}, {1, 8}, {2, 7}};
    w.storeCurves(strength, phase, contrast);
    EXPECT_EQ(w.series(DemodulationCurve::Strength)->count(), 0) << "stored, not yet shown";
    w.showCurves();
    EXPECT_EQ(w.series(DemodulationCurve::Strength)->points(), strength);
    EXPECT_EQ(w.series(DemodulationCurve::Phase)->points(), phase);
    EXPECT_EQ(w.series(DemodulationCurve::Contrast)->points(), contrast);
    // Storing and showing empty lists must empty the series rather than keep the old points.
    w.storeCurves({}, {}, {});
    w.showCurves();
    EXPECT_EQ(w.series(DemodulationCurve::Contrast)->count(), 0);
}

// The application object on a screen made of the four named objects.
TEST(ChartWindow, LivesWhileTheChartFlagIsOn)
{
    // MainWindow finds its collaborators among the root's children by object name, so these four
    // names must match exactly.
    QObject root;
    auto* center = new InformationCenter(&root);
    center->setObjectName(QStringLiteral("c_cppInformationCenter"));
    auto* display = new ShowImage;
    display->setParent(&root);
    display->setObjectName(QStringLiteral("c_cppShowImage"));
    (new CmdDialog(&root))->setObjectName(QStringLiteral("c_cppCmdDialog"));
    (new IniInfo(&root))->setObjectName(QStringLiteral("c_cppIniInfo"));
    // Only the chart flag creates the window, so at first there is none.
    auto main = std::make_unique<MainWindow>(&root);
    EXPECT_FALSE(main->chart());

    center->setIsDemodulatingChart(true);
    // QPointer turns null when the window is destroyed, which lets the test see the deletion.
    QPointer<DemodulationCurve> chart = main->chart();
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_FALSE(chart->parent());
    expectDefaults(*chart);

    // The worker's series reach the window.
    const QList<QPointF> strength{{0, 4}, {1, 5}};
    // The series are checked straight after the emit with no event loop run, so the update reaches
    // the window during the emit.
    emit main->processing()->chart()->sigUpdateDemodulatingChart(strength, {}, {{0, 1}});
    EXPECT_EQ(chart->series(DemodulationCurve::Strength)->points(), strength);

    // A range is applied before the flag goes off. The check at the reopened window shows it is
    // not carried into the next window.
    chart->rangeInput(DemodulationCurve::StrengthX)->setText(QStringLiteral("0,500,6"));
    chart->getCurveRange();
    center->setIsDemodulatingChart(false);
    // The check runs before any event processing, so turning the flag off destroys the window at
    // once.
    EXPECT_FALSE(chart) << "deleted";
    EXPECT_FALSE(main->chart());
    // With no window open, an update must be dropped without touching the destroyed one.
    emit main->processing()->chart()->sigUpdateDemodulatingChart(strength, {}, {}); // dropped

    center->setIsDemodulatingChart(true);
    ASSERT_TRUE(main->chart());
    expectDefaults(*main->chart());

    // Closing the window turns the chart off.
    chart = main->chart();
    // The flag is reset through the event loop, hence the wait. The window is destroyed as well.
    chart->close();
    EXPECT_TRUE(waitUntil([&] { return !center->isDemodulatingChart(); }));
    EXPECT_FALSE(chart);

    // The flag is left on, so destroying MainWindow with an open chart is exercised. processEvents
    // runs any queued deletions before root goes.
    center->setIsDemodulatingChart(true);
    main.reset();
    QCoreApplication::processEvents();
}

// One overlay in a window of its own, bound to a state model.
class OverlayTest : public ::testing::Test
{
protected:
    // Builds a window from in-memory QML holding one overlay of the named type, fills it and binds
    // its center to m_center. A creation failure stops the test and prints the component's errors.
    void load(const char* type, QSize size)
    {
        // A new engine for each load, with stateModel exposed as a context property before the QML
        // refers to it.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->rootContext()->setContextProperty(QStringLiteral("stateModel"), &m_center);
        const QByteArray qml = QByteArray("import QtQuick\nimport QtQuick.Window\n"
                                          "import \"qrc:/qmlsource/FunctionBtnContent\"\n"
                                          "Window { color: \"#001d41\"; visible: true\n  ") +
                               type + " { objectName: \"overlay\"; anchors.fill: parent; center: stateModel }\n}\n";
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/overlay-test.qml")));
        m_root.reset(component.create());
        ASSERT_TRUE(m_root) << component.errorString().toStdString();
        m_window = qobject_cast<QQuickWindow*>(m_root.get());
        ASSERT_TRUE(m_window);
        // The size chosen here is the geometry the test coordinates assume.
        m_window->resize(size);
        // Mouse events reach the scene only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window, kWaitMs));
        m_overlay = m_root->findChild<QQuickItem*>(QStringLiteral("overlay"));
        ASSERT_TRUE(m_overlay);
        // Anchors follow the resize later, so the test waits for the overlay to reach the
        // requested width before positions mean anything.
        ASSERT_TRUE(waitUntil([&] { return m_overlay->width() == size.width(); }));
    }

    void move(QPoint p) { QTest::mouseMove(m_window, p); }
    void click(QPoint p) { QTest::mouseClick(m_window, Qt::LeftButton, {}, p); }
    QVariant prop(const char* name) const { return m_overlay->property(name); }

    void saveArtefact(const char* name)
    {
        QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
        // The picture as last drawn: wait for a frame with every change so far.
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        EXPECT_TRUE(waitUntil([&] { return swapped.count() > 0; }));
        m_window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/") + QLatin1String(name));
    }

    // Members are destroyed in reverse order, so the root window goes first, then the engine, and
    // m_center, which the QML binds to, goes last.
    InformationCenter m_center;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow* m_window = nullptr;
    QQuickItem* m_overlay = nullptr;
};

TEST_F(OverlayTest, DoaLineReadsFrequencyAndBearing)
{
    // The frequency and bearing ranges are set before load, so the overlay starts with them.
    m_center.slotsDoaFre(10000, 30000);
    m_center.slotsDoaAngle(-90, 90);
    load("DoaLine", QSize(1056, 400));
    // Halves of (1056 - 56) / 2 = 500 px: frequency from 16, bearing from 540.
    const struct {
        int x;
        const char* text;
    } cases[] = {
        {266, "20.0k"}, {16, "10.0k"}, {516, "30.0k"}, {528, ""}, {15, ""},
        {790, "0.0°"},  {540, "-90.0°"}, {1040, "90.0°"}, {1050, ""},
    };
    for (const auto& c : cases) {
        move(QPoint(c.x, 200));
        EXPECT_EQ(prop("readout").toString(), QString::fromUtf8(c.text)) << "x " << c.x;
    }

    // A click freezes the line where it is; the next one frees it.
    click(QPoint(266, 120));
    move(QPoint(700, 100));
    EXPECT_EQ(prop("readout").toString(), QStringLiteral("20.0k"));
    EXPECT_EQ(prop("pointX").toReal(), 266);
    saveArtefact("demod_doa_line.png");
    // The second click unfreezes the line, and the next move is read again.
    click(QPoint(700, 100));
    move(QPoint(790, 90));
    EXPECT_EQ(prop("readout").toString(), QStringLiteral("0.0°"));
}

TEST_F(OverlayTest, CrosshairNamesAndSelectsTheChannelUnderIt)
{
    // With 256 channels across 1024 px, each channel is 4 px wide.
    m_center.setNumPerRow(256);
    m_center.setPackNumPerFrame(60);
    m_center.setRowNumPerPack(10);
    load("DemodulationCrosshair", QSize(1024, 600));
    const struct {
        bool mirrorHor, mirrorVec;
        QPoint at;
        // Worked examples: x 100 gives channel 25. Mirrored horizontally, 1024 - 100 = 924 gives
        // 231, and x 512 gives 128 either way. y 100 reads sample 500 and y 599 reads 1. Mirrored
        // vertically, y 599 reads 599.
        int channel, sample;
    } cases[] = {
        {false, false, {512, 100}, 128, 500}, {true, false, {512, 100}, 128, 500},
        {false, false, {100, 599}, 25, 1},    {true, true, {100, 599}, 231, 599},
        {false, true, {1, 1}, 0, 1},
    };
    QSignalSpy selected(&m_center, &InformationCenter::sigSelectDemodulatingChannel);
    for (const auto& c : cases) {
        // The mirror flags are set on the model before the move, so the reading taken at the move
        // uses them.
        m_center.setIsMirrorHor(c.mirrorHor);
        m_center.setIsMirrorVec(c.mirrorVec);
        move(c.at);
        EXPECT_EQ(prop("channel").toInt(), c.channel) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(prop("sample").toInt(), c.sample) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(prop("label").toString(), QStringLiteral("(%1,%2)").arg(c.channel).arg(c.sample));

        // Freezing selects exactly the channel and sample shown; unfreezing sends nothing.
        selected.clear();
        click(c.at);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected[0][0].toInt(), c.channel);
        EXPECT_EQ(selected[0][1].toInt(), c.sample);
        // While the crosshair is frozen, moving the mouse leaves its channel in place.
        move(QPoint(300, 300));
        EXPECT_EQ(prop("channel").toInt(), c.channel) << "frozen";
        click(QPoint(300, 300));
        EXPECT_EQ(selected.count(), 1);
    }
    move(QPoint(1000, 10));
    saveArtefact("demod_crosshair.png");
}

// Inputs that would stall the window or leave the axis undefined are refused
// as a whole, with a tip naming the axis; the axis keeps what it had.
TEST(ChartWindow, UnusableAxisInputsAreRefusedWithATip)
{
    // Tick counts outside 2 to 50, an empty or non-numeric tick field, a minimum not below the
    // maximum (including "x,-1", where the kept minimum 0 exceeds -1), and non-finite or overly
    // large values.
    const char* refused[] = {
        "0,500,100000000", "0,1,1e10", "0,500,1", "0,500,0", "0,500,-3", "0,500,51", "0,500,",  "0,500,nan",
        "5,5",             "9,2",      "0,1e39",  "-inf,4",  "nan,1",    "0,inf",    "x,-1",
    };
    for (const char* input : refused) {
        DemodulationCurve w;
        QSignalSpy tips(&w, &DemodulationCurve::sigTipsCMD);
        w.rangeInput(DemodulationCurve::PhaseY)->setText(QString::fromLatin1(input));
        // A valid input for another axis, applied by the same click, shows that one refusal does
        // not stop the rest.
        w.rangeInput(DemodulationCurve::ContrastX)->setText(QStringLiteral("0,64,9"));
        w.setButton()->click();
        const AxisState s = stateOf(w.axis(DemodulationCurve::PhaseY));
        EXPECT_EQ(s.min, -4) << input;
        EXPECT_EQ(s.max, 4) << input;
        EXPECT_EQ(s.ticks, 5) << input;
        // Each refused axis gives exactly one tip, which quotes the axis label and the raw input.
        ASSERT_EQ(tips.count(), 1) << input;
        const QString tip = tips.at(0).at(0).toString();
        EXPECT_TRUE(tip.contains(QStringLiteral("相位Y：") + QString::fromLatin1(input))) << tip.toStdString();
        // The other axes are still applied.
        EXPECT_EQ(stateOf(w.axis(DemodulationCurve::ContrastX)).max, 64) << input;
        EXPECT_EQ(stateOf(w.axis(DemodulationCurve::ContrastX)).ticks, 9) << input;
    }
}

// In the station the refusal is a tip in the footer's list.
TEST(ChartWindow, RefusalsReachTheTipList)
{
    QObject root;
    auto* center = new InformationCenter(&root);
    center->setObjectName(QStringLiteral("c_cppInformationCenter"));
    auto* display = new ShowImage;
    display->setParent(&root);
    display->setObjectName(QStringLiteral("c_cppShowImage"));
    (new CmdDialog(&root))->setObjectName(QStringLiteral("c_cppCmdDialog"));
    (new IniInfo(&root))->setObjectName(QStringLiteral("c_cppIniInfo"));
    auto main = std::make_unique<MainWindow>(&root);
    center->setIsDemodulatingChart(true);
    ASSERT_TRUE(main->chart());
    // Spying on the center shows the window's tip reaching the application's tip list.
    QSignalSpy tips(center, &InformationCenter::sigTipsCMD);
    main->chart()->rangeInput(DemodulationCurve::StrengthX)->setText(QStringLiteral("0,500,100000000"));
    // Calling getCurveRange directly applies the fields, just as the button does.
    main->chart()->getCurveRange();
    ASSERT_EQ(tips.count(), 1);
    EXPECT_TRUE(tips.at(0).at(0).toString().contains(QStringLiteral("0,500,100000000")));
    // The refused tick count leaves the axis at its default of 16.
    EXPECT_EQ(main->chart()->axis(DemodulationCurve::StrengthX)->tickCount(), 16);
    main.reset();
    QCoreApplication::processEvents();
}

} // namespace
