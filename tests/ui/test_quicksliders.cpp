// The four quick sliders on the whole main screen: ranges, the range scale,
// sending only on release, the hold-off after a sent value, playback
// offsets, visibility by data kind and the layout.
#include "MainScreenHarness.h"
#include "PipelineSupport.h"

#include <QQmlProperty>
#include <QSignalSpy>

namespace {

// Fixture whose helpers find slider parts by the object name "<slider>.<part>", move the mouse
// along a slider's track, and cut a slider's hold-off timer short.
class QuickSliderTest : public MainScreenHarness
{
protected:
    QQuickItem* slider(const char* name) const { return item(name); }

    // Looks up a child such as "rangeSlider.track" under the named slider; gives null when the
    // slider itself is not found.
    QQuickItem* part(const char* sliderName, const char* partName) const
    {
        QQuickItem* s = slider(sliderName);
        return s ? s->findChild<QQuickItem*>(QStringLiteral("%1.%2").arg(sliderName, partName)) : nullptr;
    }

    double value(const char* name) const { return slider(name)->property("value").toDouble(); }
    QString readout(const char* name) const { return part(name, "readout")->property("text").toString(); }
    QVariant callOn(const char* name, const char* method, const QVariant& arg) { return call(slider(name), method, arg); }

    // Scene point of a slider value along the handle's travel.
    QPoint pointFor(const char* name, double v) const
    {
        // The handle's centre is taken to run from 7 px inside the left end to 7 px inside the
        // right end. For example, with from 0, to 16, leftPadding 0 and availableWidth 314, the
        // travel is 300 and value 4 gives x = 7 + 4/16 * 300 = 82.
        QQuickItem* track = part(name, "track");
        const double from = track->property("from").toDouble();
        const double to = track->property("to").toDouble();
        const double left = track->property("leftPadding").toDouble() + 7;
        const double travel = track->property("availableWidth").toDouble() - 14;
        return track->mapToScene(QPointF(left + (v - from) / (to - from) * travel, track->height() / 2)).toPoint();
    }

    void drag(const char* name, double from, double to)
    {
        // Presses at the start value and moves in five equal steps to the end value without
        // releasing. This lets a test check the slider while it is still held before calling
        // release.
        const QPoint a = pointFor(name, from);
        const QPoint b = pointFor(name, to);
        QTest::mousePress(m_window, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(m_window, a + (b - a) * i / 5);
    }

    void release(const char* name, double at) { QTest::mouseRelease(m_window, Qt::LeftButton, {}, pointFor(name, at)); }

    // The timer is searched anywhere below the root by the name "<slider>.holdOff".
    QObject* holdOff(const char* name) const { return m_root->findChild<QObject*>(QStringLiteral("%1.holdOff").arg(name)); }

    // The hold-off ends now instead of after its interval.
    void endHoldOff(const char* name)
    {
        // Stopping first keeps the timer from firing again later. Invoking triggered then runs its
        // handlers as if the interval had run out.
        QObject* timer = holdOff(name);
        QMetaObject::invokeMethod(timer, "stop");
        QMetaObject::invokeMethod(timer, "triggered");
    }
};

// indexOf rounds a distance up to the next mark. 1 m and below give 0, 7.5 gives 3 but 7.6 gives
// 4, and both 130 and 150 give 13 while 151 gives 14. The log message is expected once across all
// twelve lookups.
TEST_F(QuickSliderTest, RangeScaleMapsMetresToPositionsAndBack)
{
    LogCapture log;
    struct Case { double metres; int index; };
    const Case cases[] = {{0.5, 0}, {1, 0}, {2, 1}, {7.5, 3}, {7.6, 4}, {8, 4}, {120, 12}, {130, 13},
                          {150, 13}, {151, 14}, {200, 14}, {300, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(callOn("rangeSlider", "indexOf", c.metres).toInt(), c.index) << c.metres;
    EXPECT_EQ(log.count("该距离小于最小刻度的距离"), 1);

    // A range of 8 m from the sonar puts the handle on 10 m.
    m_center->setProperty("maxDist", 8.0);
    // 8 m lands exactly on position 4, and the readout shows the metres rather than the position.
    EXPECT_EQ(value("rangeSlider"), 4);
    EXPECT_EQ(readout("rangeSlider"), "8");

    // Work mode limited to 130 m: the last position sends 130, not 150.
    m_center->f_setConnectStatusConnected();
    m_center->setProperty("maxRange", 130.0);
    EXPECT_EQ(slider("rangeSlider")->property("to").toInt(), 13);
    EXPECT_EQ(value("rangeSlider"), 4);
    callOn("rangeSlider", "send", 13);
    callOn("rangeSlider", "send", 20);
    callOn("rangeSlider", "send", 12);
    EXPECT_EQ(m_cmd->calls, QStringList({"maxSetting(130)", "maxSetting(130)", "maxSetting(120)"}));
    EXPECT_EQ(m_root->findChild<IniInfo*>("c_cppIniInfo")->curDist(), 120.0);
    EXPECT_TRUE(log.contains("从刻度获得距离： 12  距离： 120"));

    // Playback: up to 300 m, the sonar is not told.
    m_center->setProperty("isReadingFile", true);
    // In playback the scale goes past 13 in 50 m steps, so positions 14, 15 and 16 give 200, 250
    // and 300. The slider is disabled, and the top returns to 13 when playback ends.
    EXPECT_EQ(slider("rangeSlider")->property("to").toInt(), 16);
    EXPECT_FALSE(slider("rangeSlider")->isEnabled());
    for (int i : {14, 15, 16})
        EXPECT_EQ(callOn("rangeSlider", "metresOf", i).toDouble(), 150 + 50 * (i - 13)) << i;
    m_center->setProperty("isReadingFile", false);
    EXPECT_EQ(slider("rangeSlider")->property("to").toInt(), 13);
}

TEST_F(QuickSliderTest, DragSendsOnceOnReleaseAndAStaleStatusDoesNotMoveItBack)
{
    IniInfo* ini = m_root->findChild<IniInfo*>("c_cppIniInfo");
    m_center->f_setConnectStatusConnected();
    m_center->setProperty("workCycle", 0.2f);
    m_center->setProperty("brightness", 10);
    EXPECT_EQ(value("brightnessSlider"), 10);
    // With a work cycle of 0.2 s the hold-off lasts five cycles plus 6 s: 5 * 200 + 6000 = 7000
    // ms.
    EXPECT_EQ(holdOff("brightnessSlider")->property("interval").toInt(), 5 * 200 + 6000);

    drag("brightnessSlider", 10, 30);
    // Values change while the handle is held; nothing is sent yet, and the
    // model does not pull the handle away.
    EXPECT_NEAR(value("brightnessSlider"), 30, 1);
    // A model change during the drag is not applied to the held handle.
    m_center->setProperty("brightness", 11);
    EXPECT_NEAR(value("brightnessSlider"), 30, 1);
    EXPECT_TRUE(m_cmd->calls.isEmpty());
    // Only the release sends: one luminSetting with the released value. It also stores the value
    // and starts the hold-off.
    release("brightnessSlider", 30);
    EXPECT_EQ(m_cmd->calls, QStringList({"luminSetting(30)"}));
    EXPECT_EQ(ini->brightness(), 30);
    EXPECT_TRUE(holdOff("brightnessSlider")->property("running").toBool());

    // The sonar still reports the old value within the hold-off.
    m_center->setProperty("brightness", 10);
    EXPECT_EQ(value("brightnessSlider"), 30);
    // Ending the hold-off applies the latest reported value, 10.
    endHoldOff("brightnessSlider");
    EXPECT_EQ(value("brightnessSlider"), 10);

    // A value the program sets is never sent.
    m_center->setProperty("brightness", 30);
    EXPECT_EQ(value("brightnessSlider"), 30);
    // Still only the one command from the release.
    EXPECT_EQ(m_cmd->calls.size(), 1);
}

TEST_F(QuickSliderTest, StepButtonsSendTheNextValueAndTurnRedUnderThePointer)
{
    // Gamma steps by 0.01 and brightness by 1. Brightness 60 is its top, so stepping up from there
    // sends nothing.
    m_center->f_setConnectStatusConnected();
    m_center->setProperty("gamma", 1.2f);
    m_center->setProperty("brightness", 60);
    EXPECT_EQ(readout("gammaSlider"), "1.2");

    click(part("gammaSlider", "stepDown"));
    click(part("brightnessSlider", "stepUp")); // already at 60: ignored
    click(part("brightnessSlider", "stepDown"));
    EXPECT_EQ(m_cmd->calls, QStringList({"gammaSetting(1.19)", "luminSetting(59)"}));
    EXPECT_NEAR(m_root->findChild<IniInfo*>("c_cppIniInfo")->gamma(), 1.19, 1e-9);

    // Gamma clamps to its range and sends the end value.
    endHoldOff("gammaSlider");
    callOn("gammaSlider", "setValue", 1.5);
    click(part("gammaSlider", "stepUp"));
    EXPECT_EQ(m_cmd->calls.last(), "gammaSetting(1.5)");

    // Hover is checked on the range slider's step-up button. The pointer goes to its centre and
    // then off to (700, 300), waiting up to 1 s each time for hovered to change.
    QQuickItem* step = part("rangeSlider", "stepUp");
    QTest::mouseMove(m_window, step->mapToScene(QPointF(step->width() / 2, step->height() / 2)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(step->property("hovered").toBool(), 1000);
    EXPECT_EQ(QQmlProperty::read(step, "icon.color").value<QColor>(), QColor("red"));
    QTest::mouseMove(m_window, QPoint(700, 300));
    QTRY_VERIFY_WITH_TIMEOUT(!step->property("hovered").toBool(), 1000);
    EXPECT_EQ(QQmlProperty::read(step, "icon.color").value<QColor>(), QColor("white"));
}

TEST_F(QuickSliderTest, PlaybackTurnsGammaAndBrightnessIntoOffsets)
{
    QSignalSpy gammaOffset(m_center, &InformationCenter::sigGammaOffset);
    QSignalSpy brightnessOffset(m_center, &InformationCenter::sigBrightnessOffset);
    m_center->setProperty("gamma", 1.2f);
    m_center->setProperty("brightness", 20);
    m_center->setProperty("isReadingFile", true);

    // During playback gamma and brightness become offsets around 0, with ranges ±0.5 and ±10. A
    // step sends a signal instead of a command: gamma +0.01, brightness -1. The readouts show base
    // plus offset: 1.2 + 0.01 = 1.21 and 20 - 1 = 19.
    EXPECT_DOUBLE_EQ(slider("gammaSlider")->property("from").toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(slider("gammaSlider")->property("to").toDouble(), 0.5);
    EXPECT_EQ(value("gammaSlider"), 0);
    EXPECT_EQ(slider("brightnessSlider")->property("from").toInt(), -10);
    EXPECT_EQ(slider("brightnessSlider")->property("to").toInt(), 10);
    EXPECT_EQ(value("brightnessSlider"), 0);
    EXPECT_TRUE(slider("gammaSlider")->isEnabled());

    click(part("gammaSlider", "stepUp"));
    click(part("brightnessSlider", "stepDown"));
    ASSERT_EQ(gammaOffset.count(), 1);
    EXPECT_EQ(gammaOffset.at(0).at(0).toString(), "0.01");
    ASSERT_EQ(brightnessOffset.count(), 1);
    EXPECT_EQ(brightnessOffset.at(0).at(0).toInt(), -1);
    EXPECT_EQ(readout("gammaSlider"), "1.21");
    EXPECT_EQ(readout("brightnessSlider"), "19");
    // Played headers move neither slider.
    m_center->setProperty("gamma", 0.9f);
    EXPECT_NEAR(value("gammaSlider"), 0.01, 1e-9);
    EXPECT_TRUE(m_cmd->calls.isEmpty());

    m_center->setProperty("isReadingFile", false);
    // After playback the real ranges return and the sliders follow the model again: gamma 0.9 and
    // brightness 20.
    EXPECT_DOUBLE_EQ(slider("gammaSlider")->property("from").toDouble(), 0.5);
    EXPECT_NEAR(value("gammaSlider"), 0.9, 1e-6);
    EXPECT_EQ(value("brightnessSlider"), 20);
}

TEST_F(QuickSliderTest, WorkModeWalksThroughTheOfferedModes)
{
    LogCapture log;
    EXPECT_FALSE(slider("workModeSlider")->isVisible()); // one mode: nothing to choose
    // The position is the index in the offered list, so mode 2 from {"0", "2"} sits at position 1.
    // A position outside the list sends nothing, logs a warning and leaves the handle where it
    // was.
    m_center->setProperty("supportWorkModel", QStringList({"0", "2"}));
    m_center->setProperty("workModeNum", 2);
    m_center->f_setConnectStatusConnected();
    ASSERT_TRUE(slider("workModeSlider")->isVisible());
    EXPECT_TRUE(slider("workModeSlider")->isEnabled());

    m_center->setProperty("workMode", 2);
    EXPECT_EQ(value("workModeSlider"), 1);
    callOn("workModeSlider", "send", 0);
    EXPECT_EQ(m_cmd->calls, QStringList({"switchWorkMode(0)"}));
    callOn("workModeSlider", "send", 5);
    EXPECT_EQ(m_cmd->calls.size(), 1);
    EXPECT_TRUE(log.contains("警告设置的模式超过声呐拥有的模式，设置失败"));
    EXPECT_EQ(value("workModeSlider"), 1);

    struct Case { float hz; const char* text; };
    // At or above 1.2 MHz the readout shows megahertz. 720 kHz and exactly 1 MHz are shown in
    // kilohertz.
    for (const Case& c : {Case{1200000.f, "1.2 M"}, Case{720000.f, "720 K"}, Case{1000000.f, "1000 K"}}) {
        m_center->setProperty("frequency", c.hz);
        EXPECT_EQ(readout("workModeSlider"), c.text) << c.hz;
    }

    // Playback: two positions, no frequency, nothing to send.
    m_center->setProperty("isReadingFile", true);
    // In playback the slider is disabled with two positions, 0 and 1, and the readout is hidden.
    EXPECT_FALSE(slider("workModeSlider")->isEnabled());
    EXPECT_EQ(slider("workModeSlider")->property("to").toInt(), 1);
    EXPECT_FALSE(part("workModeSlider", "readout")->isVisible());
}

TEST_F(QuickSliderTest, LayoutAndDirectionOfArrivalData)
{
    // Three modes make the work mode slider shown, so all four take part in the layout.
    m_center->setProperty("workModeNum", 3);
    ASSERT_TRUE(waitForFrame()); // the column places the shown slider
    struct Row { const char* name; double share, minimum; };
    const Row rows[] = {{"workModeSlider", 0.5, 150}, {"gammaSlider", 0.7, 210}, {"brightnessSlider", 0.85, 255},
                        {"rangeSlider", 1.0, 300}};
    qreal lastY = -1;
    for (const Row& r : rows) {
        QQuickItem* s = slider(r.name);
        // Each track is a share of 0.382 of the 1024 px width, but at least its minimum. At this
        // width no minimum applies: work mode 0.382 * 0.5 * 1024 ≈ 195.6 > 150, and range 391.2 >
        // 300. Each slider is 5% of the 768 px height, 38.4 px.
        EXPECT_NEAR(part(r.name, "track")->width(), std::max(r.minimum, 0.382 * r.share * 1024),
                    1e-6) << r.name;
        EXPECT_DOUBLE_EQ(s->height(), 768 * 0.05) << r.name;
        const qreal y = s->mapToScene(QPointF(0, 0)).y();
        EXPECT_GT(y, lastY) << r.name; // range at the bottom, work mode on top
        lastY = y;
    }
    // The range slider's bottom edge must reach below 768 - 28 - 20 = 720.
    EXPECT_GT(lastY + slider("rangeSlider")->height(), 768 - 28 - 20);
    m_center->f_setConnectStatusConnected();
    // These values only fill the screenshot with typical readouts.
    m_center->setProperty("maxRange", 150.0);
    m_center->setProperty("maxDist", 35.0);
    m_center->setProperty("gamma", 1.1f);
    m_center->setProperty("brightness", 24);
    m_center->setProperty("frequency", 720000.f);
    saveScreenshot(QStringLiteral("quick_sliders.png"));

    // Direction-of-arrival data hides all four sliders.
    m_center->setProperty("isDoaData", true);
    for (const Row& r : rows)
        EXPECT_FALSE(slider(r.name)->isVisible()) << r.name;
}

} // namespace
