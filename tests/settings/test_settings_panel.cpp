// The settings panel on the whole main screen: every row of the working
// parameters against the recording façade, the enabling rule, the power and
// address checks, the sonar configuration actions and the upgrade dialog,
// the display rows, what is kept between runs, the panel's geometry, the
// English texts and a picture of each tab in both languages.
#include "MainScreenHarness.h"
#include "Wait.h"

#include <QQmlContext>
#include <QQmlError>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QSignalSpy>

#include <set>

// Readable lists of calls in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
// Google Test prints the values of a failed EXPECT_EQ through these overloads. A mismatch on
// m_cmd->calls then shows the call texts instead of raw bytes.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace {

// Fixture for the settings panel on the full main screen. Each test opens the panel on a tab with
// openTab or connectAndOpen. It then drives rows through their named parts with the keyboard and
// mouse helpers. Finally it compares m_cmd->calls, the recorded command texts, with the ones it
// expects.
class SettingsPanelTest : public MainScreenHarness
{
protected:
    // Each value equals the tab's settingsTabBar index. showTab writes it and the picture names
    // use it.
    enum Tab { WorkParams = 0, SonarConfig = 1, Display = 2 };

    void SetUp() override
    {
        MainScreenHarness::SetUp();
        m_window->requestActivate();
        // The helpers below give items active focus and send key clicks to this window, so it is
        // made active before any test body runs.
        QVERIFY(QTest::qWaitForWindowActive(m_window, kWaitMs));
    }

    // Selects a tab and lets the page take its place.
    void showTab(Tab tab)
    {
        find("settingsTabBar")->setProperty("currentIndex", int(tab));
        ASSERT_TRUE(waitForFrame());
    }

    void openTab(Tab tab)
    {
        // Opens through the root's setSettingsOpen function, then waits for the panel to reach its
        // open width, the window width less mainContentWidth. Rows are then found at their final
        // places, not mid-slide.
        QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
        showTab(tab);
        QQuickItem* panel = item("settingsPanel");
        const double open = m_window->width() - m_root->property("mainContentWidth").toDouble();
        QTRY_COMPARE_WITH_TIMEOUT(panel->width(), open, kWaitMs);
        ASSERT_TRUE(waitForFrame()); // the rows placed at the panel's width
    }

    void connectAndOpen(Tab tab)
    {
        // Connected first, because the working parameter and sonar configuration tabs are enabled
        // only while connected and not playing back.
        m_center->f_setConnectStatusConnected();
        openTab(tab);
        // Commands sent while connecting and opening are dropped, so each test sees only its own.
        m_cmd->calls.clear();
    }

    static QQuickItem* part(QObject* row, const char* name)
    {
        // Rows expose their inner controls as properties such as box, field or setButton. The
        // result is null when the property is missing or is not an item.
        return qobject_cast<QQuickItem*>(row->property(name).value<QObject*>());
    }

    // Scrolls the working parameters so that the row is in view.
    void reveal(QQuickItem* row)
    {
        QQuickItem* page = item("workParamsTab");
        auto* content = page->property("contentItem").value<QQuickItem*>();
        // The row's top in the scrolled content's own coordinates, which does not depend on the
        // current scroll position.
        const double y = row->mapToItem(content, QPointF(0, 0)).y();
        const double maxY = std::max(0.0, page->property("contentHeight").toDouble() - page->height());
        // Scrolls so the row sits 10 px below the top, clamped to the scroll range. With
        // contentHeight 1200 and a 600 px page, a row at 900 gives clamp(890, 0, 600) = 600. The
        // row's controls are then on screen for the clicks that follow.
        page->setProperty("contentY", std::clamp(y - 10, 0.0, maxY));
        EXPECT_TRUE(waitForFrame()); // the page drawn at its new place
    }

    // The operator clicks into an input, replaces its text and leaves the
    // focus there.
    void type(QQuickItem* input, const QString& text)
    {
        ASSERT_TRUE(input);
        input->forceActiveFocus();
        // Asserted because the key clicks go to whichever item holds active focus.
        ASSERT_TRUE(input->hasActiveFocus());
        QMetaObject::invokeMethod(input, "selectAll");
        // selectAll then Delete empties the field, so typing an empty text leaves it empty.
        QTest::keyClick(m_window, Qt::Key_Delete);
        // Each character is sent as its Latin-1 key, which covers the digits, dots, letters and
        // minus signs the tests type.
        for (const QChar ch : text)
            QTest::keyClick(m_window, ch.toLatin1());
    }

    // The operator moves a drop-down one entry down (or up) with the keyboard.
    void pick(QObject* row, Qt::Key key = Qt::Key_Down)
    {
        QQuickItem* box = part(row, "box");
        ASSERT_TRUE(box);
        box->forceActiveFocus();
        // With the drop-down focused, one Up or Down key moves its current entry by one. The
        // working parameter tests expect each such move to send exactly one command.
        QTest::keyClick(m_window, key);
    }

    // Nothing of the settings panel holds the focus any more.
    void leaveFocus() { item("mainContent")->forceActiveFocus(); }

    QString text(QQuickItem* input) const { return input->property("text").toString(); }
};

TEST_F(SettingsPanelTest, EachWorkingParameterChoiceSendsOneCommand)
{
    // Sets the flag that the vertical angle row's visibility depends on, so its drop-down can take
    // part.
    m_center->setAesaModeFlag(1);
    struct Case { const char* row; const char* modelProperty; int modelValue; Qt::Key key; const char* call; };
    // Each row moves one entry from its starting value, and the command carries the new index.
    // sigModel 3 with Down sends sigModeSetting(4); windowFunc 4 with Up sends winSetting(3). Rows
    // with a null model property have no head value to start from.
    const Case cases[] = {
        {"verticalAngleRow", "aesaMode", 1, Qt::Key_Down, "faesaModeSetting(2)"},
        {"syncModeRow", "syncModel", 1, Qt::Key_Down, "syncSetting(2)"},
        {"signalModeRow", "sigModel", 3, Qt::Key_Down, "sigModeSetting(4)"},
        {"windowFunctionRow", "windowFunc", 4, Qt::Key_Up, "winSetting(3)"},
        {"udpUploadRow", nullptr, 0, Qt::Key_Down, "setUdpSendFlag(1)"},
        {"dataSourceRow", "packType", VoDovuzidEVE::PacketType::SectorRaw, Qt::Key_Down, "dataSetting(3)"},
        {"improveRow", "dynImprove", 0, Qt::Key_Down, "dynImproveSetting(1)"},
        {"fixedIpEnableRow", nullptr, 0, Qt::Key_Down, "dhcpFlay(1)"},
        {"medianFilterRow", nullptr, 0, Qt::Key_Up, "medianFilter(0)"},
    };
    connectAndOpen(WorkParams);
    for (const Case& c : cases) {
        QObject* row = find(c.row);
        if (c.modelProperty) {
            // The box index is the head's value itself, so a value set on the state model must
            // show as that index before the key is pressed.
            m_center->setProperty(c.modelProperty, c.modelValue);
            EXPECT_EQ(part(row, "box")->property("currentIndex").toInt(), c.modelValue) << c.row;
        }
        // Leaves only the command caused by this one key press.
        m_cmd->calls.clear();
        pick(row, c.key);
        EXPECT_EQ(m_cmd->calls, QStringList({c.call})) << c.row;

        // The chosen entry stays while the drop-down has the focus, even when
        // the head still reports the old value; afterwards it shows the head's.
        if (c.modelProperty) {
            const int chosen = part(row, "box")->property("currentIndex").toInt();
            // Reports a value different from both the old and the new entry: 4 when the row
            // started at 0, otherwise 0. For syncModel, moved from 1 to 2 and then reported as 0,
            // the box stays at 2 until the focus leaves and then shows 0.
            m_center->setProperty(c.modelProperty, c.modelValue == 0 ? 4 : 0);
            EXPECT_EQ(part(row, "box")->property("currentIndex").toInt(), chosen) << c.row;
            leaveFocus();
            EXPECT_EQ(part(row, "box")->property("currentIndex").toInt(), c.modelValue == 0 ? 4 : 0) << c.row;
        }
        leaveFocus();
    }
    // Rows without a head value keep the operator's choice.
    EXPECT_EQ(part(find("udpUploadRow"), "box")->property("currentIndex").toInt(), 1);
    EXPECT_EQ(part(find("medianFilterRow"), "box")->property("currentIndex").toInt(), 0);
}

TEST_F(SettingsPanelTest, EachWorkingParameterInputSendsOneCommandWithTheTypedText)
{
    m_center->setHaveDoaMode(true);
    connectAndOpen(WorkParams);
    struct Case { const char* row; const char* typed; const char* call; const char* extraCall; };
    // The command carries the text exactly as typed, e.g. 0.002 for the sync delay. Rows with an
    // extraCall have a second button whose command does not take the field's text:
    // periodSetting(0) for the work cycle and txSetting(255) for the power.
    const Case cases[] = {
        {"rangeRow", "35", "maxSetting(35)", nullptr},
        {"brightnessRow", "20", "luminSetting(20)", nullptr},
        {"syncDelayRow", "0.002", "delaySetting(0.002)", nullptr},
        {"frequencyRow", "700", "realFcSetting(700)", nullptr},
        {"soundVelocityRow", "1480.5", "speedSetting(1480.5)", nullptr},
        {"openingAngleRow", "130", "angleResSetting(130)", nullptr},
        {"firNRow", "16", "firNSetting(16)", nullptr},
        {"rangeResolutionRow", "50", "distResSetting(50)", nullptr},
        {"workCycleRow", "0.3", "periodSetting(0.3)", "periodSetting(0)"},
        {"powerRow", "100", "txSetting(100)", "txSetting(255)"},
        {"thresholdRow", "5", "detectionThreshold(5)", nullptr},
    };
    for (const Case& c : cases) {
        QQuickItem* row = item(c.row);
        reveal(row);
        type(part(row, "field"), c.typed);
        // Cleared after typing, so only the set button's command is compared.
        m_cmd->calls.clear();
        click(part(row, "setButton"));
        EXPECT_EQ(m_cmd->calls, QStringList({c.call})) << c.row;
        // The set button must not take the focus, because a focused field keeps showing the
        // operator's text over the head's reports.
        EXPECT_TRUE(part(row, "field")->hasActiveFocus()) << c.row << ": the button took the focus";
        if (c.extraCall) {
            m_cmd->calls.clear();
            click(part(row, "extraButton"));
            EXPECT_EQ(m_cmd->calls, QStringList({c.extraCall})) << c.row;
        }
        leaveFocus();
    }

    // Three coefficients together; address and port together.
    QObject* tvg = find("tvgRow");
    reveal(item("tvgRow"));
    type(part(tvg, "inputA"), "1.5");
    type(part(tvg, "inputB"), "2");
    type(part(tvg, "inputC"), "0.25");
    m_cmd->calls.clear();
    click(part(tvg, "setButton"));
    // The three coefficients go out as one adtvgSetting call, in the order A, B, C.
    EXPECT_EQ(m_cmd->calls, QStringList({"adtvgSetting(1.5,2,0.25)"}));
    leaveFocus();

    QObject* receive = find("receiveAddressRow");
    reveal(item("receiveAddressRow"));
    type(part(receive, "ipInput"), "10.0.0.2");
    type(part(receive, "portInput"), "5010");
    m_cmd->calls.clear();
    click(part(receive, "setButton"));
    // Address and port go out together as one call, separated by a comma.
    EXPECT_EQ(m_cmd->calls, QStringList({"ipAndPortSetting(10.0.0.2,5010)"}));
    leaveFocus();

    m_cmd->calls.clear();
    reveal(item("receiverUpgradeRow"));
    click(part(find("receiverUpgradeRow"), "button"));
    // Asked first.
    EXPECT_TRUE(m_cmd->calls.isEmpty());
    // The first click opens the warning dialog in its asking state. Only its OK button sends
    // updateRcv().
    EXPECT_TRUE(find("warningDialog")->property("asking").toBool());
    click(item("okButton"));
    EXPECT_EQ(m_cmd->calls, QStringList({"updateRcv()"}));

    // The direction-of-arrival limits go to the picture, not to the head.
    QSignalSpy fre(m_center, &InformationCenter::sigDoaFre);
    QSignalSpy angle(m_center, &InformationCenter::sigDoaAngle);
    for (const char* name : {"doaFrequencyRow", "doaAngleRow"}) {
        reveal(item(name));
        type(part(find(name), "field"), "12.5");
        click(part(find(name), "setButton"));
        leaveFocus();
    }
    // Both limits reach the picture as float signals carrying 12.5, and they add no command: the
    // list still holds only updateRcv() from the upgrade above.
    ASSERT_EQ(fre.count(), 1);
    EXPECT_FLOAT_EQ(fre.at(0).at(0).toFloat(), 12.5f);
    ASSERT_EQ(angle.count(), 1);
    EXPECT_FLOAT_EQ(angle.at(0).at(0).toFloat(), 12.5f);
    EXPECT_EQ(m_cmd->calls, QStringList({"updateRcv()"}));
}

TEST_F(SettingsPanelTest, ValuesTheHeadReportsAreShownAndNeverSentBack)
{
    m_center->setHaveDoaMode(true);
    m_center->setAesaModeFlag(1);
    connectAndOpen(WorkParams);
    const std::pair<const char*, QVariant> values[] = {
        {"aesaMode", 2}, {"syncModel", 3}, {"sigModel", 8}, {"windowFunc", 2}, {"packType", int(VoDovuzidEVE::PacketType::SectorJpeg)}, {"dynImprove", 1},
        {"maxDist", 42.5}, {"brightness", 33}, {"syncDelay", 1500u}, {"acousticVelocity", 1500.25},
        {"horAngleReso", 120.0}, {"TVGA", 1.23456}, {"TVGB", 2.0}, {"TVGC", 0.5}, {"distReso", 0.025},
        {"workCycle", 0.2}, {"power", 255}, {"dstIp", "192.168.1.120"}, {"hostIp", "192.168.1.5"},
        {"hostUdpPort", "5009"},
    };
    for (const auto& [name, value] : values)
        m_center->setProperty(name, value);
    // Values arriving as head reports must not echo back as commands.
    EXPECT_TRUE(m_cmd->calls.isEmpty()) << m_cmd->calls.join(' ').toStdString();

    struct Shown { const char* row; const char* partName; QVariant expected; };
    // Drop-downs show the value as their index; fields show text. A sync delay of 1500 shows as
    // 0.0015, i.e. divided by 1 000 000. A range resolution of 0.025 shows as 25, i.e. times 1000.
    // TVGA 1.23456 shows rounded to four decimals as 1.2346.
    const Shown shown[] = {
        {"verticalAngleRow", "box", 2}, {"syncModeRow", "box", 3}, {"signalModeRow", "box", 8},
        {"windowFunctionRow", "box", 2}, {"dataSourceRow", "box", 4}, {"improveRow", "box", 1},
        {"rangeRow", "field", "42.5"}, {"brightnessRow", "field", "33"}, {"syncDelayRow", "field", "0.0015"},
        {"frequencyRow", "field", "720"}, {"soundVelocityRow", "field", "1500.25"},
        {"openingAngleRow", "field", "120"}, {"firNRow", "field", "0"}, {"doaFrequencyRow", "field", ""},
        {"tvgRow", "inputA", "1.2346"}, {"tvgRow", "inputC", "0.5"}, {"rangeResolutionRow", "field", "25"},
        {"workCycleRow", "field", "0.2"}, {"powerRow", "field", "255"}, {"sonarAddressRow", "field", "192.168.1.120"},
        {"receiveAddressRow", "ipInput", "192.168.1.5"}, {"receiveAddressRow", "portInput", "5009"},
        {"thresholdRow", "field", "0"},
    };
    for (const Shown& s : shown) {
        QQuickItem* p = part(find(s.row), s.partName);
        ASSERT_TRUE(p) << s.row << "." << s.partName;
        // Drop-downs are compared by currentIndex and all other parts by text.
        const char* property = std::string_view(s.partName) == "box" ? "currentIndex" : "text";
        EXPECT_EQ(p->property(property), s.expected) << s.row << "." << s.partName;
    }

    // The range the operator typed is what "设置" sends, whatever the head
    // reported meanwhile.
    QQuickItem* range = item("rangeRow");
    reveal(range);
    type(part(range, "field"), "35");
    // The head reports 50 while the field is focused with 35 in it. The field keeps 35, set sends
    // 35, and only after the focus leaves does the field show 50.
    m_center->setMaxDist(50);
    EXPECT_EQ(text(part(range, "field")), "35");
    click(part(range, "setButton"));
    EXPECT_EQ(m_cmd->calls, QStringList({"maxSetting(35)"}));
    leaveFocus();
    EXPECT_EQ(text(part(range, "field")), "50");

    // One TVG input in focus holds all three.
    QObject* tvg = find("tvgRow");
    type(part(tvg, "inputB"), "9");
    // With the focus in inputB, inputA stays at 1.2346 although the head reported 7. After the
    // focus leaves, inputA shows 7.
    m_center->setTVGA(7);
    EXPECT_EQ(text(part(tvg, "inputA")), "1.2346");
    leaveFocus();
    EXPECT_EQ(text(part(tvg, "inputA")), "7");
}

TEST_F(SettingsPanelTest, VerticalAngleRowComesFirstOnlyWithTheFlag)
{
    connectAndOpen(WorkParams);
    QQuickItem* vertical = item("verticalAngleRow");
    QQuickItem* sync = item("syncModeRow");
    // Before any flag is set, the vertical angle row is hidden.
    EXPECT_FALSE(vertical->isVisible());
    // The column places its rows when it next lays out.
    EXPECT_TRUE(waitUntil(
        [&] { return sync->mapToScene({0, 0}).y() < item("signalModeRow")->mapToScene({0, 0}).y(); }));
    // Read only after the waitUntil above has seen the column lay out its rows, so it is sync's
    // top with the vertical row hidden.
    const double syncTop = sync->mapToScene({0, 0}).y();

    // Flag 2 shows the vertical row in sync's former place and pushes sync down. Flag 0 then hides
    // it, and sync returns to that top.
    m_center->setAesaModeFlag(2);
    EXPECT_TRUE(vertical->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(sync->mapToScene({0, 0}).y() > syncTop, 1000);
    EXPECT_DOUBLE_EQ(vertical->mapToScene({0, 0}).y(), syncTop);

    m_center->setAesaModeFlag(0);
    EXPECT_FALSE(vertical->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(sync->mapToScene({0, 0}).y(), syncTop, 1000);
}

TEST_F(SettingsPanelTest, SonarTabsAreOfferedOnlyWhileConnectedAndNotPlayingBack)
{
    openTab(WorkParams);
    struct Case { bool connected, playing, enabled; };
    // Tabs are enabled only when connected and not playing back. The last case repeats the second
    // to show they come back after playback and disconnection. The display tab stays enabled in
    // every case.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                          Case{false, true, false}, Case{true, false, true}}) {
        if (c.connected)
            m_center->f_setConnectStatusConnected();
        else
            m_center->f_setConnectStatusNone();
        m_center->setIsReadingFile(c.playing);
        EXPECT_EQ(item("workParamsTab")->isEnabled(), c.enabled) << c.connected << c.playing;
        EXPECT_EQ(item("sonarConfigTab")->isEnabled(), c.enabled) << c.connected << c.playing;
        EXPECT_EQ(item("rangeRow")->isEnabled(), c.enabled) << c.connected << c.playing;
        EXPECT_TRUE(item("displayTab")->isEnabled());
    }
    // A disabled row sends nothing when clicked.
    m_center->f_setConnectStatusNone();
    m_cmd->calls.clear();
    reveal(item("rangeRow"));
    click(part(find("rangeRow"), "setButton"));
    // With the connection gone, the range row is disabled, and clicking its set button sends
    // nothing.
    EXPECT_TRUE(m_cmd->calls.isEmpty());
}

TEST_F(SettingsPanelTest, TransmitPowerAcceptsZeroToHundredAndAutomatic)
{
    connectAndOpen(WorkParams);
    QObject* row = find("powerRow");
    QQuickItem* field = part(row, "field");
    reveal(item("powerRow"));
    struct Case { const char* text; bool valid; };
    // Accepted: 0 to 100 without leading zeros, and 255 for automatic. Rejected: 101, 256, -1, 05
    // and the empty text. Each verdict shows in the acceptable flag, the field colour and both
    // buttons together.
    for (const Case& c : {Case{"0", true}, Case{"100", true}, Case{"255", true}, Case{"7", true},
                          Case{"101", false}, Case{"256", false}, Case{"-1", false}, Case{"05", false},
                          Case{"", false}}) {
        type(field, c.text);
        EXPECT_EQ(row->property("acceptable").toBool(), c.valid) << c.text;
        EXPECT_EQ(field->property("color").value<QColor>(), QColor(c.valid ? "blue" : "red")) << c.text;
        EXPECT_EQ(part(row, "setButton")->isEnabled(), c.valid) << c.text;
        EXPECT_EQ(part(row, "extraButton")->isEnabled(), c.valid) << c.text;
    }
    // What is sent becomes the toolbar's transmitter state.
    QObject* toolBar = find("toolBar");
    type(field, "100");
    click(part(row, "setButton"));
    // The toolbar's emitText follows the last value sent, including 255 from the automatic button.
    EXPECT_EQ(toolBar->property("emitText").toInt(), 100);
    type(field, "0");
    click(part(row, "setButton"));
    EXPECT_EQ(toolBar->property("emitText").toInt(), 0);
    click(part(row, "extraButton"));
    EXPECT_EQ(toolBar->property("emitText").toInt(), 255);
    click(part(row, "setButton"));
    type(field, "256");
    click(part(row, "setButton"));
    // Trace: set with 100, set with 0, the automatic button sends 255, and set again sends the 0
    // still in the field. The 256 then leaves the set button disabled, so the last click adds
    // nothing.
    EXPECT_EQ(m_cmd->calls, QStringList({"txSetting(100)", "txSetting(0)", "txSetting(255)", "txSetting(0)"}));
}

TEST_F(SettingsPanelTest, AddressRowsCheckTheTextAndTheSonarState)
{
    connectAndOpen(WorkParams);
    QObject* warning = find("warningDialog");
    QObject* notice = find("noticeDialog");
    QObject* sonar = find("sonarAddressRow");
    QObject* receive = find("receiveAddressRow");
    reveal(item("sonarAddressRow"));

    // Three parts, a part longer than three digits, letters, and a part over 255. Each one shows
    // the format warning with no address pending.
    const char* badTexts[] = {"192.168.1", "192.168.1.1000", "a.b.c.d", "192.168.1.256"};
    for (const char* bad : badTexts) {
        type(part(sonar, "field"), bad);
        click(part(sonar, "setButton"));
        EXPECT_TRUE(warning->property("visible").toBool()) << bad;
        EXPECT_EQ(warning->property("messageText").toString(), "ip地址格式错误，例如：192.168.1.100") << bad;
        EXPECT_TRUE(warning->property("pendingIp").toString().isEmpty()) << bad;
        QMetaObject::invokeMethod(warning, "close");

        // The receive address row gives the same warning for the same texts.
        type(part(receive, "ipInput"), bad);
        click(part(receive, "setButton"));
        EXPECT_EQ(warning->property("messageText").toString(), "ip地址格式错误，例如：192.168.1.100") << bad;
        QMetaObject::invokeMethod(warning, "close");
    }
    // None of the rejected texts produced a command.
    EXPECT_TRUE(m_cmd->calls.isEmpty());

    // Started: only the refusal.
    find("toolBar")->setProperty("m_start", true);
    type(part(sonar, "field"), "192.168.1.120");
    // While the toolbar reports started, the notice dialog refuses the change and the confirming
    // warning stays closed.
    click(part(sonar, "setButton"));
    EXPECT_TRUE(notice->property("visible").toBool());
    EXPECT_EQ(notice->property("titleText").toString(), "警告");
    EXPECT_EQ(notice->property("messageText").toString(), "启动状态下无法修改ip！");
    EXPECT_FALSE(warning->property("visible").toBool());
    QMetaObject::invokeMethod(notice, "close");

    // Stopped: the warning with the address pending; "OK" sends it once.
    find("toolBar")->setProperty("m_start", false);
    click(part(sonar, "setButton"));
    EXPECT_TRUE(warning->property("visible").toBool());
    EXPECT_EQ(warning->property("messageText").toString(), "此操作会修改声纳设备的ip！");
    EXPECT_EQ(warning->property("pendingIp").toString(), "192.168.1.120");
    EXPECT_TRUE(m_cmd->calls.isEmpty());
    click(item("okButton"));
    EXPECT_EQ(m_cmd->calls, QStringList({"setDevDefaultIp(192.168.1.120)"}));

    // "Cancel" sends nothing.
    m_cmd->calls.clear();
    click(part(sonar, "setButton"));
    click(item("cancelButton"));
    EXPECT_TRUE(m_cmd->calls.isEmpty());

    // A port that cannot be one is not offered.
    leaveFocus();
    // 0 and 65536 lie outside 1 to 65535, and the empty text and 50a are not numbers. Each keeps
    // the set button disabled, while 65535 enables it.
    for (const char* port : {"0", "65536", "", "50a"}) {
        type(part(receive, "portInput"), port);
        EXPECT_FALSE(part(receive, "setButton")->isEnabled()) << port;
    }
    type(part(receive, "portInput"), "65535");
    EXPECT_TRUE(part(receive, "setButton")->isEnabled());
}

TEST_F(SettingsPanelTest, ConfigurationActionsCoverTheWindowUntilTheHeadAnswers)
{
    connectAndOpen(SonarConfig);
    QObject* mask = find("blockingMask");
    QObject* confirm = find("confirmDialog");

    // Compass calibration asks first; "Yes" covers the window and starts it.
    click(item("compassAction"));
    EXPECT_TRUE(confirm->property("visible").toBool());
    EXPECT_TRUE(m_cmd->calls.isEmpty());
    // Accepting sends compassSetting(). The blocking mask then covers the window until the head's
    // result arrives through sigCompassRes.
    QMetaObject::invokeMethod(confirm, "accept");
    EXPECT_EQ(m_cmd->calls, QStringList({"compassSetting()"}));
    EXPECT_TRUE(mask->property("visible").toBool());
    emit m_cmd->sigCompassRes(1);
    EXPECT_FALSE(mask->property("visible").toBool());
    QMetaObject::invokeMethod(find("warningDialog"), "close");

    // covers says whether the action shows the blocking mask; asks says whether it goes through
    // the confirm dialog first. Only factory reset asks.
    struct Case { const char* action; const char* call; bool covers; bool asks = false; };
    const Case cases[] = {
        {"pressureAction", "pressZeroSetting()", true},
        {"saveConfigAction", "saveConfigInfo()", false},
        {"factoryResetAction", "restoreFacSet()", false, true},
        {"timeServiceAction", "timeService()", false},
        {"versionAction", "getVersionInfo()", true},
    };
    for (const Case& c : cases) {
        m_cmd->calls.clear();
        click(item(c.action));
        if (c.asks) {
            EXPECT_TRUE(m_cmd->calls.isEmpty()) << c.action;
            EXPECT_TRUE(confirm->property("visible").toBool()) << c.action;
            QMetaObject::invokeMethod(confirm, "accept");
        }
        EXPECT_EQ(m_cmd->calls, QStringList({c.call})) << c.action;
        EXPECT_EQ(mask->property("visible").toBool(), c.covers) << c.action;
        // The mask must be hidden after sigCloseForbiddenMask, whether or not the action showed
        // it.
        emit m_cmd->sigCloseForbiddenMask();
        EXPECT_FALSE(mask->property("visible").toBool()) << c.action;
    }

    // Saving while the sonar is started is refused.
    find("toolBar")->setProperty("m_start", true);
    m_cmd->calls.clear();
    // With the toolbar reporting started, saving sends nothing and the notice dialog explains why.
    click(item("saveConfigAction"));
    EXPECT_TRUE(m_cmd->calls.isEmpty());
    QObject* notice = find("noticeDialog");
    EXPECT_TRUE(notice->property("visible").toBool());
    EXPECT_EQ(notice->property("messageText").toString(), "启动状态下无法保存！");
}

TEST_F(SettingsPanelTest, UpgradeDialogRunsToItsEndOrStopsAtAFailure)
{
    connectAndOpen(SonarConfig);
    QObject* dialog = find("upgradeDialog");
    QObject* mask = find("blockingMask");
    // A step interval of 1 shortens the bar's clock, so the waits below end quickly.
    dialog->setProperty("stepInterval", 1);
    // The bar's clock: the one Timer of the dialog.
    QObjectList timers;
    for (QObject* o : dialog->findChildren<QObject*>())
        if (QByteArray(o->metaObject()->className()) == "QQmlTimer")
            timers.append(o);
    // Exactly one timer is required, so that counting its triggered signals counts the bar's
    // steps.
    ASSERT_EQ(timers.size(), 1);
    QObject* ticker = timers.front();

    // No file chosen: no dialog.
    m_cmd->updateAppStarts = false;
    click(item("upgradeAction"));
    // With updateAppStarts false, the updateApp() call goes out but the dialog stays hidden.
    EXPECT_EQ(m_cmd->calls, QStringList({"updateApp()"}));
    EXPECT_FALSE(dialog->property("visible").toBool());

    // The bar waits at its end while the file is still being sent.
    m_cmd->updateAppStarts = true;
    click(item("upgradeAction"));
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(mask->property("visible").toBool());
    EXPECT_EQ(prop("upgradeMessage", "text").toString(), "正在升级程序，请稍候");
    EXPECT_FALSE(item("upgradeOk")->isVisible());
    emit m_cmd->sigUploadProgress(4096, 10000);
    // While the upload is running, the bar climbs to 649, one step short of its end at 650, and
    // waits there.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->property("progress").toInt(), 649, 5000);
    // A few more steps of the bar's clock, all past its end.
    QSignalSpy steps(ticker, SIGNAL(triggered()));
    // Five more ticks of the clock leave the bar at 649.
    ASSERT_TRUE(waitUntil([&] { return steps.count() >= 5; }));
    EXPECT_EQ(dialog->property("progress").toInt(), 649);
    EXPECT_TRUE(m_cmd->isUpdateApp());

    emit m_cmd->sigUploadProgress(10000, 10000);
    // A complete upload finishes the dialog at 650 and 100 percent, with the done text and a
    // visible OK button.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("finished").toBool(), 2000);
    EXPECT_EQ(dialog->property("progress").toInt(), 650);
    EXPECT_EQ(dialog->property("percent").toInt(), 100);
    EXPECT_EQ(prop("upgradeMessage", "text").toString(), "程序升级已完成，请重新上电");
    EXPECT_FALSE(m_cmd->isUpdateApp());
    EXPECT_TRUE(item("upgradeOk")->isVisible());
    click(item("upgradeOk"));
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_FALSE(mask->property("visible").toBool());
    // OK hides the dialog and the mask and resets the bar to 0 for the next upgrade.
    EXPECT_EQ(dialog->property("progress").toInt(), 0);

    // A failed upload ends the bar with the failure text, also when the
    // connection went with it.
    click(item("upgradeAction"));
    // The bar advances on its clock alone. Once it passes 20, the connection drops and the upload
    // flag is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("progress").toInt() > 20, 2000);
    m_center->f_setConnectStatusNone();
    m_cmd->setIsUpdateApp(false);
    const int stoppedAt = dialog->property("progress").toInt();
    // The bar's clock stopped with the failure, so the bar stays where it is.
    EXPECT_FALSE(ticker->property("running").toBool());
    EXPECT_EQ(dialog->property("progress").toInt(), stoppedAt);
    EXPECT_LT(stoppedAt, 650);
    EXPECT_EQ(prop("upgradeMessage", "text").toString(), "程序升级失败，请重试");
    // OK is enabled after a failure too, and it closes both the dialog and the mask.
    EXPECT_TRUE(item("upgradeOk")->isEnabled());
    click(item("upgradeOk"));
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_FALSE(mask->property("visible").toBool());
}

TEST_F(SettingsPanelTest, DisplayRowsDriveTheirFeatures)
{
    openTab(Display);
    // Each display row has its switch as the control part: toggle clicks it and switchOn reads its
    // checked state.
    auto toggle = [this](const char* row) { click(part(find(row), "control")); };

    auto switchOn = [this](const char* row) { return part(find(row), "control")->property("checked").toBool(); };

    QSignalSpy start(m_center, &InformationCenter::sigStartScreenProjection);
    QSignalSpy stop(m_center, &InformationCenter::sigStopScreenProjection);
    // Turning projection on emits the start signal. sigNoScreen turns the switch off and
    // setIsScreenProjection(true) turns it on again, so the switch follows the state model. The
    // next click emits the stop signal.
    toggle("projectionRow");
    EXPECT_EQ(start.count(), 1);
    EXPECT_TRUE(switchOn("projectionRow"));
    emit m_center->sigNoScreen();
    EXPECT_FALSE(switchOn("projectionRow"));
    m_center->setIsScreenProjection(true);
    EXPECT_TRUE(switchOn("projectionRow"));
    toggle("projectionRow");
    EXPECT_EQ(stop.count(), 1);

    toggle("avoidanceRow");
    EXPECT_TRUE(m_center->isAvoidCollision());
    toggle("postureRow");
    // The posture switch shows the attitude gauge through the root's postureVisible.
    EXPECT_TRUE(m_root->property("postureVisible").toBool());
    EXPECT_TRUE(item("attitudeGauge")->isVisible());
    toggle("brokenLineRow");
    EXPECT_TRUE(m_center->isDemodulatingChart());
    // The broken-line switch follows the state model back to off.
    m_center->setIsDemodulatingChart(false);
    EXPECT_FALSE(switchOn("brokenLineRow"));

    QSignalSpy mix(m_center, &InformationCenter::sigMixImgPixCount);
    QQuickItem* selector = item("mixCountSelector");
    EXPECT_EQ(selector->property("currentIndex").toInt(), 1);
    // The selector starts at index 1. Clicks at the middle of its right and left thirds emit 3 and
    // then 1.
    clickAt(selector->mapToScene({selector->width() * 5 / 6, selector->height() / 2}).toPoint());
    clickAt(selector->mapToScene({selector->width() / 6, selector->height() / 2}).toPoint());
    ASSERT_EQ(mix.count(), 2);
    EXPECT_EQ(mix.at(0).at(0).toInt(), 3);
    EXPECT_EQ(mix.at(1).at(0).toInt(), 1);

    // Demodulation view: sector or full screen, for the model.
    QObject* demod = find("demodulationModeRow");
    EXPECT_EQ(part(demod, "box")->property("currentIndex").toInt(), 1);
    // From index 1, Up sets demodulation() true and Down clears it again.
    pick(demod, Qt::Key_Up);
    EXPECT_TRUE(m_center->demodulation());
    pick(demod, Qt::Key_Down);
    EXPECT_FALSE(m_center->demodulation());
    leaveFocus();
    // None of the display rows sends a command to the head.
    EXPECT_TRUE(m_cmd->calls.isEmpty());
}

TEST_F(SettingsPanelTest, ConversionsShowTheirProgressAndEnd)
{
    openTab(Display);
    // Two chosen files. The conversion signals carry them as their URL strings.
    const QVariantList urls = {QUrl("file:///data/a.DB"), QUrl("file:///data/b.DB")};
    const QStringList texts = {"file:///data/a.DB", "file:///data/b.DB"};

    QObject* mp4 = find("mp4Row");
    QObject* dialog = mp4->property("fileDialog").value<QObject*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), "选择文件");
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList({"DB文件 (*.DB)"}));
    QSignalSpy toMp4(m_center, &InformationCenter::sigDBToMP4);
    // Accepting the MP4 row's file dialog with both files emits one sigDBToMP4 and shows the pie.
    call(mp4, "accept", urls);
    ASSERT_EQ(toMp4.count(), 1);
    EXPECT_EQ(toMp4.at(0).at(0).toStringList(), texts);
    QQuickItem* pie = part(mp4, "pie");
    EXPECT_TRUE(pie->isVisible());
    emit m_center->sigDBToMP4ChangedRatio(0.5);
    EXPECT_DOUBLE_EQ(pie->property("fraction").toDouble(), 0.5);
    EXPECT_TRUE(pie->isVisible());
    // A ratio of 0.99 already counts as the end and hides the pie.
    emit m_center->sigDBToMP4ChangedRatio(0.99);
    EXPECT_FALSE(pie->isVisible());

    QObject* evd = find("evdRow");
    QSignalSpy toEvd(m_center, &InformationCenter::sigDBToEvd);
    call(evd, "accept", urls);
    ASSERT_EQ(toEvd.count(), 1);
    EXPECT_EQ(toEvd.at(0).at(0).toStringList(), texts);
    EXPECT_EQ(lastTip(), "DB 转 evd 开始");
    // While converting, the EVD button is disabled and the start tip stays the latest one.
    EXPECT_FALSE(part(evd, "button")->isEnabled());
    EXPECT_TRUE(part(evd, "pie")->isVisible());
    emit m_center->sigEvdTransformProcess(0.4);
    EXPECT_EQ(lastTip(), "DB 转 evd 开始");
    // 0.995 ends the conversion: the end tip shows, the pie hides and the button is enabled again.
    emit m_center->sigEvdTransformProcess(0.995);
    EXPECT_EQ(lastTip(), "DB 转 evd 结束");
    EXPECT_FALSE(part(evd, "pie")->isVisible());
    EXPECT_TRUE(part(evd, "button")->isEnabled());
    // A late report after the end is no second end.
    const int tips = find("mainFooter")->property("tipCount").toInt();
    emit m_center->sigEvdTransformProcess(1.0);
    // The footer's tip count is unchanged, so a report after the end adds no tip.
    EXPECT_EQ(find("mainFooter")->property("tipCount").toInt(), tips);

    // Cancelled dialog: nothing starts.
    call(evd, "accept", QVariantList());
    EXPECT_EQ(toEvd.count(), 1);
}

TEST_F(SettingsPanelTest, RowValuesAndTheGridAreKeptAcrossARestart)
{
    connectAndOpen(WorkParams);
    reveal(item("rangeRow"));
    type(part(find("rangeRow"), "field"), "60");
    click(part(find("rangeRow"), "setButton"));
    type(part(find("brightnessRow"), "field"), "25");
    click(part(find("brightnessRow"), "setButton"));
    leaveFocus();
    showTab(Display);
    EXPECT_TRUE(m_center->isShowSonarScale());
    click(part(find("gridRow"), "control"));
    EXPECT_FALSE(m_center->isShowSonarScale());

    // The range of 60, the brightness of 25 and the grid switched off must all survive the reload.
    // The two values come back both through the IniInfo object named c_cppIniInfo and from
    // SonarSetting in advanceConfig.ini.
    reloadScreen();
    auto* ini = m_root->findChild<IniInfo*>("c_cppIniInfo");
    EXPECT_DOUBLE_EQ(ini->curDist(), 60.0);
    EXPECT_EQ(ini->brightness(), 25);
    EXPECT_FALSE(m_center->isShowSonarScale());
    EXPECT_FALSE(part(find("gridRow"), "control")->property("checked").toBool());
    QSettings advance("advanceConfig.ini", QSettings::IniFormat);
    EXPECT_DOUBLE_EQ(advance.value("SonarSetting/curDist").toDouble(), 60.0);
    EXPECT_EQ(advance.value("SonarSetting/brightness").toInt(), 25);
}

TEST_F(SettingsPanelTest, PanelNeverShowsWhileClosedAndTakesTheRestWhenOpened)
{
    QQuickItem* panel = item("settingsPanel");
    QSignalSpy widths(panel, &QQuickItem::widthChanged);
    QSignalSpy shown(panel, &QQuickItem::visibleChanged);
    // A width animation that had started would have moved the panel by the
    // second frame drawn at the new width.
    for (int w : {1440, 900, 1920, 1024}) {
        m_window->setWidth(w);
        ASSERT_TRUE(waitUntil([&] { return m_root->property("width").toInt() == w; }));
        ASSERT_TRUE(waitForFrame());
        ASSERT_TRUE(waitForFrame());
    }
    // At none of the four widths did the closed panel change its width or its visibility.
    EXPECT_EQ(widths.count(), 0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(panel->isVisible());

    // From the button: the window's width less the content's.
    click(item("settingsButton"));
    QTRY_COMPARE_WITH_TIMEOUT(panel->width(), 1024 - m_root->property("mainContentWidth").toDouble(), 2000);
    // At 1024 px the open width is the window less mainContentWidth, which here is 0.36 × 1024 =
    // 368.64 px.
    EXPECT_DOUBLE_EQ(panel->width(), 1024 * 0.36);
    // Resized while open: the share, at most 500 px.
    m_window->setWidth(2560);
    // At 2560 px the width is capped at 500 px.
    QTRY_COMPARE_WITH_TIMEOUT(panel->width(), 500.0, 2000);
    m_window->setWidth(1440);
    // At 1440 px the share is 0.3 × 1440 = 432 px.
    QTRY_COMPARE_WITH_TIMEOUT(panel->width(), 1440 * 0.3, 2000);
    // Closing from its own close mark.
    click(item("settingsCloseMark"));
    // The close mark clears isSettingsOpen at once; the panel hides after its close.
    EXPECT_FALSE(m_root->property("isSettingsOpen").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 2000);
    // The chosen tab stays while closed.
    find("settingsTabBar")->setProperty("currentIndex", int(SonarConfig));
    click(item("settingsButton"));
    // Reopening keeps the tab chosen while the panel was closed.
    EXPECT_EQ(find("settingsTabBar")->property("currentIndex").toInt(), int(SonarConfig));
}

// Every object the screen names can be found by that name alone. Names
// inside the controls' own style files are theirs, not the screen's.
TEST_F(SettingsPanelTest, ObjectNamesAreUnique)
{
    std::set<QObject*> seen;
    std::map<QString, int> counts;
    // Walks both QObject children and Qt Quick child items, since a visual child need not be a
    // QObject child. seen keeps an object reached both ways from being counted twice.
    std::function<void(QObject*)> visit = [&](QObject* o) {
        if (!seen.insert(o).second)
            return;
        const QQmlContext* context = qmlContext(o);
        // Only objects whose QML context comes from the screen's files under qrc:/qmlsource/ are
        // counted.
        const bool ours = context && context->baseUrl().toString().startsWith("qrc:/qmlsource/");
        if (ours && !o->objectName().isEmpty())
            ++counts[o->objectName()];
        for (QObject* child : o->children())
            visit(child);
        if (auto* i = qobject_cast<QQuickItem*>(o))
            for (QQuickItem* child : i->childItems())
                visit(child);
    };
    visit(m_root.get());
    visit(m_window->contentItem());
    QStringList twice;
    // Each name counted more than once is listed as name ×count.
    for (const auto& [name, n] : counts)
        if (n > 1)
            twice << QStringLiteral("%1 ×%2").arg(name).arg(n);
    EXPECT_TRUE(twice.isEmpty()) << twice.join(", ").toStdString();
    // These three must be found exactly once, not merely not twice.
    EXPECT_EQ(counts["connectButton"], 1);
    EXPECT_EQ(counts["dialogConnectButton"], 1);
    EXPECT_EQ(counts["rangeRow"], 1);
}

// Texts of the panel the operator can read, below the given item.
void collectTexts(QQuickItem* root, QStringList* out)
{
    // Hidden subtrees are skipped, so only texts the operator can see are collected.
    if (!root->isVisible())
        return;
    const QVariant t = root->property("text");
    // Only QQuickText items count. Editable inputs are not QQuickText, so typed or reported values
    // are not taken for labels.
    if (t.isValid() && !t.toString().isEmpty() && root->inherits("QQuickText"))
        out->append(t.toString());
    for (QQuickItem* child : root->childItems())
        collectTexts(child, out);
}

TEST_F(SettingsPanelTest, EnglishCoversThePanelAndKeepsTheContextsApart)
{
    m_center->setHaveDoaMode(true);
    m_center->setAesaModeFlag(1);
    connectAndOpen(WorkParams);
    m_language->setLanguage("en_US");
    // Matches one character of the CJK Unified Ideographs block. The language name 简体中文 is the one
    // Chinese text allowed in English.
    static const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (Tab tab : {WorkParams, SonarConfig, Display}) {
        showTab(tab);
        QStringList texts;
        collectTexts(item("settingsPanel"), &texts);
        QStringList chinese;
        for (const QString& t : texts)
            if (t.contains(cjk) && t != "简体中文")
                chinese << t;
        EXPECT_TRUE(chinese.isEmpty()) << int(tab) << ": " << chinese.join(" | ").toStdString();
    }
    // The same source text, a different English text by place.
    EXPECT_EQ(part(find("rangeRow"), "setButton")->property("text").toString(), "set");
    EXPECT_EQ(part(find("receiverUpgradeRow"), "button")->property("text").toString(), "set");
    EXPECT_EQ(part(find("workCycleRow"), "extraButton")->property("text").toString(), "auto");
    EXPECT_EQ(item("settingsButton")->property("tipText").toString(), "Settings");
    EXPECT_EQ(item("beamOpeningSet")->property("text").toString(), "set");
    EXPECT_EQ(item("startButton")->property("tipText").toString(), "Start");
    click(item("startButton"));
    // The start button's tip follows its state, turning to Stop after the click.
    EXPECT_EQ(item("startButton")->property("tipText").toString(), "Stop");
    QObject* dialog = find("connectDialog");
    QMetaObject::invokeMethod(dialog, "open");
    EXPECT_EQ(item("searchButton")->property("text").toString(), "Stop Search");
    dialog->setProperty("connecting", true);
    // While connecting, the dialog's connect button reads Stop Search, like the search button.
    EXPECT_EQ(item("dialogConnectButton")->property("text").toString(), "Stop Search");
    QMetaObject::invokeMethod(dialog, "close");

    // The translated demodulation list keeps its entry through a switch.
    QObject* demod = find("demodulationModeRow");
    // The demodulation box keeps its entry through the switch: Full Screen in English, 全屏 in
    // Chinese.
    EXPECT_EQ(part(demod, "box")->property("currentText").toString(), "Full Screen");
    m_language->setLanguage("zh_CN");
    EXPECT_EQ(part(demod, "box")->property("currentText").toString(), "全屏");
}

TEST_F(SettingsPanelTest, LanguageRowSwitchesAtOnceAndIsRememberedAtTheNextStart)
{
    openTab(Display);
    QObject* row = find("languageRow");
    // Index 0 is Chinese. One Down switches to en_US at once, and the footer's state text is
    // already English.
    EXPECT_EQ(part(row, "box")->property("currentIndex").toInt(), 0);
    pick(row);
    EXPECT_EQ(m_language->getCurrentLanguage(), "en_US");
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "Disconnect");
    leaveFocus();

    reloadScreen();
    // reloadScreen restores the stored language. Setting zh_CN at the end keeps the stored choice
    // from reaching later tests.
    EXPECT_EQ(m_language->getCurrentLanguage(), "en_US");
    EXPECT_EQ(part(find("languageRow"), "box")->property("currentIndex").toInt(), 1);
    m_language->setLanguage("zh_CN");
}

// What the operator sees on each tab, in both languages.
TEST_F(SettingsPanelTest, PicturesOfEachTab)
{
    // Values that give each row something to show in the pictures.
    m_center->setHaveDoaMode(true);
    m_center->setAesaModeFlag(1);
    m_center->setMaxDist(50);
    m_center->setBrightness(20);
    m_center->setAcousticVelocity(1500);
    m_center->setWorkCycle(0.2f);
    m_center->setDstIp("192.168.1.100");
    m_center->setHostIp("192.168.1.5");
    m_center->setDeviceName("OrvDemo");
    m_center->f_setConnectStatusConnected();
    // Every warning of the interface (a broken binding, a missing text) while the tabs render.
    QStringList warnings;
    // Collects every QML engine warning while the tabs render. Each picture must be taken with
    // none.
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_window, [&](const QList<QQmlError>& errors) {
        for (const QQmlError& e : errors)
            warnings << e.toString();
    });
    auto rendered = [&] { EXPECT_TRUE(waitForFrame()); };
    for (const char* language : {"zh_CN", "en_US"}) {
        // English is chosen through the language row, as the operator would choose it.
        if (std::string_view(language) == "en_US") {
            openTab(Display);
            pick(find("languageRow"));
            leaveFocus();
        }
        ASSERT_EQ(m_language->getCurrentLanguage(), language);
        for (Tab tab : {WorkParams, SonarConfig, Display}) {
            openTab(tab);
            rendered();
            // Named settings_tab<index>_<language>.png, e.g. settings_tab2_en_US.png for the
            // display tab in English.
            const QString name = QStringLiteral("settings_tab%1_%2.png").arg(int(tab)).arg(language);
            saveScreenshot(name);
            EXPECT_TRUE(warnings.isEmpty()) << name.toStdString() << ": " << warnings.join('\n').toStdString();
            warnings.clear();
        }
        if (std::string_view(language) == "en_US") {
            openTab(WorkParams);
            QQuickItem* page = item("workParamsTab");
            // Scrolled to its end, so the English picture also shows the rows below the first
            // screen.
            page->setProperty("contentY", page->property("contentHeight").toDouble() - page->height());
            rendered();
            saveScreenshot("settings_tab0_en_US_end.png");
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        }
    }
    // Stored as Chinese again, so the next start is not in English.
    m_language->setLanguage("zh_CN");
}

} // namespace
