/*
 * These tests drive the main QML screen through MainScreenHarness: they set properties on and emit
 * signals from m_center and m_cmd, click items found by object name, and read back item properties
 * and visibility. Commands the screen sends are checked as the strings collected in m_cmd->calls,
 * so both their order and their absence can be asserted. Most cases are tables walked in a loop,
 * with the case name or row streamed into each failure message. Several checks read a property
 * right after setting its inputs, so those bindings must update synchronously; only resizes, the
 * panel width, the close animation and the recording clock are awaited with QTRY.
 */
#include "MainScreenHarness.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "StationConstants.h"

#include <functional>

namespace {

using MainScreenTest = MainScreenHarness;
using VoDovuzidEVE::PacketType;

TEST_F(MainScreenTest, LoadsFromResourcesWithTheNamedNativeObjects)
{
    // The resource file is checked first, because every later lookup relies on the screen loaded
    // from it.
    EXPECT_TRUE(QFile::exists(":/qmlsource/main.qml"));
    EXPECT_TRUE(m_root->findChild<ShowImage*>("c_cppShowImage"));
    EXPECT_TRUE(m_root->findChild<IniInfo*>("c_cppIniInfo"));
    EXPECT_EQ(m_window->title(), "Orvantis");
    EXPECT_EQ(m_window->width(), 1024);
    EXPECT_EQ(m_window->height(), 768);
    EXPECT_EQ(m_window->color(), QColor::fromRgb(StationConstants::kBackground));
    EXPECT_EQ(prop("mainFooter", "versionText").toString(), "V5.4N 20260429");
    // Before any connection, the footer shows the disconnected state text.
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "未连接");
}

TEST_F(MainScreenTest, DisplayItemSizeReachesTheModel)
{
    auto* image = m_root->findChild<ShowImage*>("c_cppShowImage");
    ASSERT_TRUE(image);
    // Both sizes are compared exactly, so the display item's width and height must be pushed into
    // m_center without any rounding.
    EXPECT_EQ(m_center->property("showImageWidth").toDouble(), image->width());
    EXPECT_EQ(m_center->property("showImageHeight").toDouble(), image->height());
}

TEST_F(MainScreenTest, SettingsPanelShareFollowsTheWindowWidth)
{
    struct Case { int width; double ratio; };
    // The panel share shrinks as the window widens: at 1024 the panel is 368.64 px wide and the
    // content 655.36; at 1920 they are 480 and 1440.
    for (const Case& c : {Case{1024, 0.36}, Case{1440, 0.3}, Case{1920, 0.25}}) {
        m_window->setWidth(c.width);
        // The window reports its new width through the event queue.
        QTRY_COMPARE_WITH_TIMEOUT(m_root->property("panelRatio").toDouble(), c.ratio, 2000);
        QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
        // Content width is checked at once, while the panel width is polled, so only the panel may
        // reach its width over time.
        EXPECT_DOUBLE_EQ(m_root->property("mainContentWidth").toDouble(), c.width * (1 - c.ratio));
        QTRY_COMPARE_WITH_TIMEOUT(item("settingsPanel")->width(), c.width * c.ratio, 2000);
        QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, false));
        // Closing must bring the panel back to zero width before the next width is tried.
        QTRY_COMPARE_WITH_TIMEOUT(item("settingsPanel")->width(), 0.0, 2000);
    }
}

TEST_F(MainScreenTest, ResizeWhileOpenKeepsThePanelShare)
{
    QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
    m_window->setWidth(1440);
    // With the panel already open, a resize to 1440 must move the content to 1008 and the panel to
    // 432 without reopening it.
    QTRY_COMPARE_WITH_TIMEOUT(m_root->property("mainContentWidth").toDouble(), 1440 * 0.7, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(item("settingsPanel")->width(), 1440 * 0.3, 2000);
}

TEST_F(MainScreenTest, SingleClickOnTheImageClosesSettingsAndCollapsesTips)
{
    QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
    find("mainFooter")->setProperty("tipsExpanded", true);
    // The second argument is the click count; ASSERT stops the test, since the checks below mean
    // nothing if the click did not land.
    ASSERT_TRUE(clickPicture(QPoint(200, 500), 1));
    EXPECT_FALSE(m_root->property("isSettingsOpen").toBool());
    EXPECT_FALSE(prop("mainFooter", "tipsExpanded").toBool());
    // Closing by click gives the full 1024 back to the content.
    EXPECT_DOUBLE_EQ(m_root->property("mainContentWidth").toDouble(), 1024.0);

    // Two clicks within the interval are not a single click.
    QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
    ASSERT_TRUE(clickPicture(QPoint(200, 500), 2));
    EXPECT_TRUE(m_root->property("isSettingsOpen").toBool());
}

TEST_F(MainScreenTest, TipListKeepsTheNewestFifty)
{
    QObject* footer = find("mainFooter");
    // The footer may already hold tips from start-up, so the loop sends just enough to reach 51 in
    // total: with before = 1, it sends fifty.
    const int before = footer->property("tipCount").toInt();
    for (int i = 1; i <= 51 - before; ++i)
        emit m_center->sigTipsCMD(QStringLiteral("tip %1").arg(i));
    EXPECT_EQ(footer->property("tipCount").toInt(), 50);
    emit m_center->sigTipsCMD("newest");
    EXPECT_EQ(footer->property("tipCount").toInt(), 50);
    EXPECT_EQ(lastTip(), "newest");
    QVariant first;
    QMetaObject::invokeMethod(footer, "tipAt", Q_RETURN_ARG(QVariant, first), Q_ARG(QVariant, 0));
    // After 52 tips the two oldest are gone: with before = 0, tips 1 and 2 are dropped and index 0
    // is "tip 3"; with before = 1, the start-up tip and tip 1 go, leaving "tip 2".
    EXPECT_EQ(first.toString(), QStringLiteral("tip %1").arg(3 - before));
}

TEST_F(MainScreenTest, AttitudeWarningThresholds)
{
    struct Case { double pitch, roll; bool warns; };
    // The rows pin the edges: pitch −31 warns while 30 does not; roll 45 warns while 30 does not;
    // −149 still warns, but −150 and 170 do not, so a roll near upside down is quiet.
    const Case cases[] = {
        {0, 170, false}, {0, 45, true}, {-31, 0, true}, {30, 30, false},
        {0, -150, false}, {0, -149, true}, {0, 0, false},
    };
    QObject* gauge = find("attitudeGauge");
    EXPECT_FALSE(gauge->property("visible").toBool()); // until the display settings switch it on
    for (const Case& c : cases) {
        m_center->setProperty("pitch", c.pitch);
        m_center->setProperty("roll", c.roll);
        // Read right after the two writes with no wait, so tooSteep has to follow pitch and roll
        // synchronously.
        EXPECT_EQ(gauge->property("tooSteep").toBool(), c.warns) << c.pitch << " " << c.roll;
    }
}

TEST_F(MainScreenTest, StatusAndSensorPanelsFollowConnectionPlaybackAndDataKind)
{
    struct Case {
        bool connected, reading, doa;
        int packType;
        bool status, dstIp, maxChannel, sensor, depth, doaLines;
    };
    // Rows: disconnected live data shows nothing; connected beam data shows status, destination
    // and sensor; demodulation playback swaps the destination line for the max-channel line; DOA
    // data swaps depth for the DOA line and keeps the sensor panel even when disconnected.
    const Case cases[] = {
        {false, false, false, PacketType::BeamData, false, false, false, false, false, false},
        {true, false, false, PacketType::BeamData, true, true, false, true, true, false},
        {false, true, false, PacketType::Demodulation, true, false, true, true, true, false},
        {true, false, true, PacketType::BeamData, true, true, false, true, false, true},
        {false, false, true, PacketType::BeamData, false, false, false, true, false, true},
    };
    // A line counts as visible only while its panel is.
    for (const Case& c : cases) {
        if (c.connected)
            m_center->f_setConnectStatusConnected();
        else
            m_center->f_setConnectStatusNone();
        m_center->setProperty("isReadingFile", c.reading);
        m_center->setProperty("isDoaData", c.doa);
        m_center->setProperty("packType", c.packType);
        // The row index comes from the pointer difference into cases and is only used to label
        // failures.
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(item("statusPanel")->isVisible(), c.status) << row;
        EXPECT_EQ(prop("dstIpLine", "visible").toBool(), c.dstIp) << row;
        EXPECT_EQ(prop("maxChannelLine", "visible").toBool(), c.maxChannel) << row;
        EXPECT_EQ(item("sensorPanel")->isVisible(), c.sensor) << row;
        EXPECT_EQ(prop("depthLine", "visible").toBool(), c.depth) << row;
        EXPECT_EQ(prop("doaFreqLine", "visible").toBool(), c.doaLines) << row;
    }

    m_center->setProperty("press", 1234.0);
    m_center->setProperty("doaFreq", 20050.0);
    // With these inputs, press 1234 is shown as 12.34 (hundredths, two decimals) and doaFreq 20050
    // as 20.1k (thousands, one decimal).
    EXPECT_EQ(prop("depthLine", "text").toString(), "深度：12.34");
    EXPECT_EQ(prop("doaFreqLine", "text").toString(), "doa最大频率：20.1k");
}

TEST_F(MainScreenTest, FooterFileStateFollowsRecordingAndPlayback)
{
    struct Case { bool saving, reading; const char* text; };
    for (const Case& c : {Case{false, false, ""}, Case{true, false, "保存中"}, Case{false, true, "回放中"},
                          Case{true, true, "保存回放中"}}) {
        m_center->setProperty("isSavingFile", c.saving);
        m_center->setProperty("isReadingFile", c.reading);
        // The both-true row has its own text, so neither flag simply wins over the other.
        EXPECT_EQ(prop("mainFooter", "fileStateText").toString(), c.text) << c.saving << c.reading;
    }
}

TEST_F(MainScreenTest, ConnectButtonWalksThroughSearchStopAndDisconnect)
{
    QSignalSpy create(m_center, &InformationCenter::sigCreateSearchThread);
    QSignalSpy searching(m_center, &InformationCenter::sigSearching);
    QQuickItem* button = item("connectButton");
    QQuickItem* dialog = item("connectDialog");

    // The first click starts discovery: sigCreateSearchThread(true) and sigSearching(true) are
    // each emitted once, the dialog opens, and the button turns into the stop action.
    click(button);
    EXPECT_TRUE(tryingToConnect());
    ASSERT_EQ(create.count(), 1);
    EXPECT_TRUE(create.at(0).at(0).toBool());
    ASSERT_EQ(searching.count(), 1);
    EXPECT_TRUE(searching.at(0).at(0).toBool());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "连接中");
    EXPECT_EQ(button->property("tipText").toString(), "停止");

    // A second click while still trying stops the search and closes the dialog; m_cmd gets no
    // call, because nothing was connected.
    click(button);
    EXPECT_FALSE(tryingToConnect());
    EXPECT_FALSE(connected());
    EXPECT_FALSE(create.last().at(0).toBool());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(lastTip(), "点击连接声纳");
    EXPECT_TRUE(m_cmd->calls.isEmpty());

    // Discovery reports the connection.
    click(button);
    m_center->setProperty("deviceName", "Orv-A");
    // deviceName is set before the status changes so that the connected tip carries the name.
    m_center->f_setConnectStatusConnected();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "已连接");
    EXPECT_EQ(lastTip(), "已连接：Orv-A");
    EXPECT_EQ(button->property("tipText").toString(), "断开");

    click(button);
    // Disconnecting from the connected state sends stop transmit, then stop, then disconnected(),
    // in that order.
    EXPECT_EQ(m_cmd->calls, QStringList({"txSetting(0)", "startSetting(0)", "disconnected()"}));
    EXPECT_FALSE(connected());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "未连接");
}

TEST_F(MainScreenTest, StartGatesTheTransmitterAndUncheckingLeavesItAlone)
{
    QQuickItem* start = item("startButton");
    QQuickItem* transmit = item("transmitButton");
    QObject* toolBar = find("toolBar");
    // Both buttons start disabled; the transmit button stays disabled until start is checked, and
    // a click on it records no call.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(transmit->isEnabled());

    m_center->f_setConnectStatusConnected();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(transmit->isEnabled());
    click(transmit);
    EXPECT_TRUE(m_cmd->calls.isEmpty());

    click(start);
    EXPECT_TRUE(start->property("checked").toBool());
    EXPECT_TRUE(toolBar->property("m_start").toBool());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "已启动");
    EXPECT_TRUE(transmit->isEnabled());

    click(transmit);
    EXPECT_EQ(toolBar->property("emitText").toInt(), 255);
    EXPECT_EQ(transmit->property("tipText").toString(), "关闭发射");
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "已发射");

    // Unchecking start sends only startSetting(0): emitText keeps 255 and no txSetting(0) is sent,
    // while the transmit button is disabled.
    click(start);
    EXPECT_FALSE(toolBar->property("m_start").toBool());
    EXPECT_EQ(toolBar->property("emitText").toInt(), 255);
    EXPECT_FALSE(transmit->isEnabled());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "未启动");

    // Start is checked again, and the transmit click now turns transmission off, sending
    // txSetting(0).
    click(start);
    click(transmit);
    EXPECT_EQ(toolBar->property("emitText").toInt(), 0);
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "未发射");
    EXPECT_EQ(m_cmd->calls, QStringList({"startSetting(1)", "txSetting(255)", "startSetting(0)",
                                         "startSetting(1)", "txSetting(0)"}));
}

TEST_F(MainScreenTest, LostTcpConnectionShowsTheErrorAndResetsTheToolbar)
{
    m_center->f_setConnectStatusConnected();
    click(item("startButton"));
    click(item("transmitButton"));
    // Cleared so that only the reaction to the error is compared.
    m_cmd->calls.clear();

    // After sigSendCMDErrno, the screen must call disconnected() exactly once and reset start,
    // transmit and the footer state.
    emit m_cmd->sigSendCMDErrno();
    QObject* warning = find("warningDialog");
    EXPECT_TRUE(warning->property("visible").toBool());
    EXPECT_EQ(warning->property("titleText").toString(), "错误");
    EXPECT_EQ(warning->property("messageText").toString(), "tcp连接异常，请重新建立连接");
    EXPECT_EQ(m_cmd->calls, QStringList({"disconnected()"}));
    EXPECT_FALSE(connected());
    EXPECT_FALSE(item("startButton")->property("checked").toBool());
    EXPECT_FALSE(item("startButton")->isEnabled());
    EXPECT_EQ(find("toolBar")->property("emitText").toInt(), 0);
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "未连接");
}

TEST_F(MainScreenTest, FacadeResultsOpenTheWarningAndReleaseTheMask)
{
    QObject* warning = find("warningDialog");
    QObject* mask = find("blockingMask");
    struct Case { int code; const char* text; };
    // Codes 0, 1 and 2 each have their own text; 3 and the unlisted 9 both get the timeout text.
    const Case cases[] = {
        {0, "校准指南针失败"}, {1, "校准指南针成功"}, {2, "压力归零成功"}, {3, "操作超时"}, {9, "操作超时"},
    };
    for (const Case& c : cases) {
        // The mask is opened before each result, so each case shows that the result itself
        // releases it.
        QMetaObject::invokeMethod(mask, "open");
        ASSERT_TRUE(mask->property("visible").toBool());
        emit m_cmd->sigCompassRes(c.code);
        EXPECT_EQ(warning->property("titleText").toString(), "提示") << c.code;
        EXPECT_EQ(warning->property("messageText").toString(), c.text) << c.code;
        EXPECT_FALSE(mask->property("visible").toBool()) << c.code;
        // Closed so that the next case finds the dialog shut.
        QMetaObject::invokeMethod(warning, "close");
    }

    // A rejected duty cycle opens an error titled as such; the 0.2 value does not appear in the
    // message.
    emit m_cmd->sigErrCirSet(0.2f);
    EXPECT_EQ(warning->property("titleText").toString(), "错误");
    EXPECT_EQ(warning->property("messageText").toString(), "工作周期超出范围");

    emit m_cmd->sig_cmdMsg("设置窗函数：Hamming");
    EXPECT_EQ(lastTip(), "设置窗函数：Hamming");

    QMetaObject::invokeMethod(mask, "open");
    // The explicit close signal releases the mask without showing any message.
    emit m_cmd->sigCloseForbiddenMask();
    EXPECT_FALSE(mask->property("visible").toBool());
}

TEST_F(MainScreenTest, PauseWindowShowsAndHidesTheMask)
{
    QObject* mask = find("blockingMask");
    // pauseWindow drives the mask directly in both directions.
    m_center->setProperty("pauseWindow", true);
    EXPECT_TRUE(mask->property("visible").toBool());
    m_center->setProperty("pauseWindow", false);
    EXPECT_FALSE(mask->property("visible").toBool());
}

// The address question's "OK" sends its own address once. A message that
// replaces the question while it is open (a tip, an error, a result) has
// only "OK", and that confirms nothing.
TEST_F(MainScreenTest, OnlyTheAddressQuestionItselfSendsTheAddress)
{
    QObject* warning = find("warningDialog");
    QQuickItem* cancel = item("cancelButton");
    // Plain OK sends the address and Cancel sends nothing; each "meanwhile" replaces the question
    // before OK, and the fourth reuses the question's own words as a tip, so matching text cannot
    // bring the pending address back.
    struct Case { const char* name; std::function<void()> meanwhile; const char* button; QStringList sent; };
    const Case cases[] = {
        {"ok", nullptr, "okButton", {"setDevDefaultIp(192.168.1.120)"}},
        {"cancel", nullptr, "cancelButton", {}},
        {"a tip", [this] { emit m_center->sigTipsDialog("提示", "无网络"); }, "okButton", {}},
        {"the same words as a tip", [this] { emit m_center->sigTipsDialog("提示", "此操作会修改声纳设备的ip！"); },
         "okButton", {}},
        {"an error", [this] { emit m_cmd->sigErrCirSet(0.2f); }, "okButton", {}},
        {"a result", [this] { emit m_cmd->sigDialogMessage("版本信息", "2.1.0", false); }, "okButton", {}},
    };
    for (const Case& c : cases) {
        m_cmd->calls.clear();
        QMetaObject::invokeMethod(warning, "askDefaultIp", Q_ARG(QVariant, "提示"),
                                  Q_ARG(QVariant, "此操作会修改声纳设备的ip！"), Q_ARG(QVariant, "192.168.1.120"));
        ASSERT_TRUE(warning->property("visible").toBool()) << c.name;
        EXPECT_TRUE(cancel->isVisible()) << c.name;
        if (c.meanwhile) {
            c.meanwhile();
            // Any replacing message must clear pendingIp and hide Cancel at once.
            EXPECT_TRUE(warning->property("pendingIp").toString().isEmpty()) << c.name;
            EXPECT_FALSE(cancel->isVisible()) << c.name;
        }
        click(item(c.button));
        EXPECT_FALSE(warning->property("visible").toBool()) << c.name;
        EXPECT_EQ(m_cmd->calls, c.sent) << c.name;
        EXPECT_TRUE(warning->property("pendingIp").toString().isEmpty()) << c.name;
    }
    // Nothing is left for a later message.
    emit m_center->sigTipsDialog("提示", "again");
    click(item("okButton"));
    EXPECT_TRUE(m_cmd->calls.isEmpty());
}

TEST_F(MainScreenTest, ConnectDialogValidatesTheAddressAndFollowsDiscovery)
{
    QSignalSpy connecting(m_center, &InformationCenter::sigConnecting);
    QSignalSpy searching(m_center, &InformationCenter::sigSearching);
    click(item("connectButton"));
    QObject* dialog = find("connectDialog");
    QQuickItem* input = item("ipInput");
    QQuickItem* connectButton = item("dialogConnectButton");
    ASSERT_TRUE(connectButton);
    EXPECT_TRUE(dialog->property("searching").toBool());
    EXPECT_EQ(prop("statusText", "text").toString(), "搜索中");

    // Each entry is "name\nip"; the first entry's address fills the input.
    m_center->setProperty("searchedNameAndIp", QStringList({"Orv-A\n192.168.1.20", "Orv-B\n192.168.1.30"}));
    EXPECT_EQ(input->property("text").toString(), "192.168.1.20");

    QQuickItem* list = item("deviceList");
    // The click goes a third of the way down the list plus 10 px, which must land on the second
    // entry.
    clickAt(list->mapToScene(QPointF(list->width() / 2, list->height() / 3 + 10)).toPoint());
    EXPECT_EQ(input->property("text").toString(), "192.168.1.30");

    struct Case { const char* text; bool valid; };
    // A trailing space fails, so the input is not trimmed; three parts or letters fail too.
    for (const Case& c : {Case{"192.168.1.30", true}, Case{"192.168.1", false}, Case{"a.b.c.d", false},
                          Case{"10.0.0.1 ", false}, Case{"1.2.3.4", true}}) {
        input->setProperty("text", c.text);
        EXPECT_EQ(dialog->property("addressValid").toBool(), c.valid) << c.text;
        EXPECT_EQ(input->property("color").value<QColor>(), QColor(c.valid ? "black" : "red")) << c.text;
    }

    input->setProperty("text", "192.168.1");
    click(connectButton);
    // An invalid address emits no sigConnecting and only leaves the format tip.
    EXPECT_EQ(connecting.count(), 0);
    EXPECT_EQ(lastTip(), "ip地址格式错误，例如：192.168.1.100");

    input->setProperty("text", "192.168.1.30");
    click(connectButton);
    ASSERT_EQ(connecting.count(), 1);
    // sigConnecting carries (true, address).
    EXPECT_TRUE(connecting.at(0).at(0).toBool());
    EXPECT_EQ(connecting.at(0).at(1).toString(), "192.168.1.30");
    EXPECT_FALSE(input->isEnabled());
    EXPECT_EQ(prop("statusText", "text").toString(), "连接中");
    EXPECT_EQ(connectButton->property("text").toString(), "停止");

    // A failed attempt leaves the connecting state and unlocks the input.
    emit m_center->sigTryConnectFailed("192.168.1.30");
    EXPECT_FALSE(dialog->property("connecting").toBool());
    EXPECT_TRUE(input->isEnabled());

    // The first click connects again (count 2) and the second stops it, so the third emission
    // carries false.
    click(connectButton);
    click(connectButton);
    ASSERT_EQ(connecting.count(), 3);
    EXPECT_FALSE(connecting.at(2).at(0).toBool());

    const int before = searching.count();
    // The search button stops the search with sigSearching(false) and hides the status text.
    click(dialog->findChild<QQuickItem*>("searchButton"));
    ASSERT_EQ(searching.count(), before + 1);
    EXPECT_FALSE(searching.last().at(0).toBool());
    EXPECT_FALSE(prop("statusText", "visible").toBool());

    // The close mark lets its animation run before giving up the search.
    QSignalSpy create(m_center, &InformationCenter::sigCreateSearchThread);
    // The spy starts just above, so it counts only what closing emits; the dialog is still visible
    // at first, then must close within 1 s and send sigCreateSearchThread(false).
    click(item("connectCloseMark"));
    EXPECT_TRUE(dialog->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 1000);
    EXPECT_FALSE(tryingToConnect());
    ASSERT_GE(create.count(), 1);
    EXPECT_FALSE(create.last().at(0).toBool());
}

TEST_F(MainScreenTest, LanguageSwitchRetranslatesAtOnce)
{
    QQuickItem* connectButton = item("connectButton");
    // No wait follows the switch, so the bound texts must retranslate synchronously.
    m_language->setLanguage("en_US");
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "Disconnect");
    EXPECT_EQ(connectButton->property("tipText").toString(), "Connect");
    m_center->f_setConnectStatusConnected();
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "Connected");
    // Nothing follows the colon, because no device name was set in this test.
    EXPECT_EQ(lastTip(), "Connected:");

    m_language->setLanguage("zh_CN");
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "已连接");
    EXPECT_EQ(connectButton->property("tipText").toString(), "断开");
}

TEST_F(MainScreenTest, ClosingStopsProjectionThenTheSonarAndItsTransmitter)
{
    // The projection stop is logged into the same call list so that its place in the order can be
    // asserted.
    QObject::connect(m_center, &InformationCenter::sigStopScreenProjection, m_cmd,
            [this] { m_cmd->calls << "sigStopScreenProjection"; });
    m_window->close();
    // On close the projection stops first, then startSetting(0) before txSetting(0), which is the
    // reverse of the order used by disconnect.
    EXPECT_EQ(m_cmd->calls, QStringList({"sigStopScreenProjection", "startSetting(0)", "txSetting(0)"}));
}

TEST_F(MainScreenTest, Beam25DInputsSendAndRedraw)
{
    QObject* indicator = find("beam25DIndicator");
    // The indicator stays hidden until orv25DModeFlag is 1.
    EXPECT_FALSE(indicator->property("visible").toBool());
    m_center->setProperty("orv25DModeFlag", 1);
    EXPECT_TRUE(indicator->property("visible").toBool());
    m_center->setProperty("verAngleReso", 12.5);
    m_center->setProperty("trx25DDirectionAngle", 30.0);
    EXPECT_DOUBLE_EQ(indicator->property("drawnOpening").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(indicator->property("drawnDirection").toDouble(), 30.0);

    const QList<QQuickItem*> buttons = {item("beamOpeningSet"), item("beamDirectionSet")};
    const QList<QQuickItem*> inputs = {item("beamOpeningInput"), item("beamDirectionInput")};
    // The opening input is prefilled from verAngleReso.
    EXPECT_EQ(inputs[0]->property("text").toString(), "12.5");
    inputs[0]->setProperty("text", "20");
    click(buttons[0]);
    inputs[1]->setProperty("text", "-15");
    click(buttons[1]);
    // Each set button sends its own command with the typed value, and the indicator redraws from
    // the typed values without m_center changing.
    EXPECT_EQ(m_cmd->calls, QStringList({"verAngle(20)", "trx25DDirectionAngle(-15)"}));
    EXPECT_DOUBLE_EQ(indicator->property("drawnOpening").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(indicator->property("drawnDirection").toDouble(), -15.0);
}

// Every message of the station is one dialog style, centred on the window
// (also while the settings panel narrows the picture); results are
// information, failures warnings, and only questions have "Cancel".
TEST_F(MainScreenTest, MessagesHaveOnlyOkTheirKindAndTheWindowCentre)
{
    QObject* warning = find("warningDialog");
    QQuickItem* cancel = item("cancelButton");
    // The settings panel is opened so that the picture is narrower than the window; centring is
    // still checked against the window.
    QMetaObject::invokeMethod(m_root.get(), "setSettingsOpen", Q_ARG(QVariant, true));
    struct Case { const char* name; std::function<void()> show; const char* title; bool isWarning; };
    const Case cases[] = {
        {"version", [this] { emit m_cmd->sigDialogMessage("版本信息", "2.1.0", false); }, "版本信息", false},
        {"version failed", [this] { emit m_cmd->sigDialogMessage("版本信息", "查询版本失败，请重试", true); },
         "版本信息", true},
        {"cycle", [this] { emit m_cmd->sigErrCirSet(0.2f); }, "错误", true},
        {"compass done", [this] { emit m_cmd->sigCompassRes(1); }, "提示", false},
        {"compass failed", [this] { emit m_cmd->sigCompassRes(0); }, "提示", true},
        {"tip", [this] { emit m_center->sigTipsDialog("提示", "无网络"); }, "提示", false},
    };
    for (const Case& c : cases) {
        c.show();
        ASSERT_TRUE(warning->property("visible").toBool()) << c.name;
        EXPECT_EQ(warning->property("titleText").toString(), c.title) << c.name;
        EXPECT_EQ(warning->property("isWarning").toBool(), c.isWarning) << c.name;
        EXPECT_FALSE(cancel->isVisible()) << c.name;
        // Centres are checked within 1 px; at 1024×768 that is 512, 384.
        const double centreX = warning->property("x").toDouble() + warning->property("width").toDouble() / 2;
        const double centreY = warning->property("y").toDouble() + warning->property("height").toDouble() / 2;
        EXPECT_NEAR(centreX, m_window->width() / 2.0, 1) << c.name;
        EXPECT_NEAR(centreY, m_window->height() / 2.0, 1) << c.name;
        // Only the failed version message is captured as a screenshot.
        if (c.isWarning && QString(c.name) == "version failed")
            saveScreenshot(QStringLiteral("warning_dialog.png"));
        QMetaObject::invokeMethod(warning, "close");
    }

    // The confirmation question: the same look, the same centre.
    QObject* confirm = find("confirmDialog");
    QMetaObject::invokeMethod(confirm, "ask", Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(confirm->property("visible").toBool());
    EXPECT_EQ(confirm->property("titleText").toString(), "确认校准");
    EXPECT_EQ(item("confirmYes")->property("text").toString(), "是");
    EXPECT_EQ(item("confirmNo")->property("text").toString(), "否");
    const double confirmX = confirm->property("x").toDouble() + confirm->property("width").toDouble() / 2;
    EXPECT_NEAR(confirmX, m_window->width() / 2.0, 1);
    saveScreenshot(QStringLiteral("confirm_dialog.png"));
    // Answering No only closes the dialog here; no call list is checked.
    click(item("confirmNo"));
    EXPECT_FALSE(confirm->property("visible").toBool());
}

// Restoring the factory settings and upgrading the receiver cannot be taken
// back: each asks first; "No"/"Cancel" sends nothing, "Yes"/"OK" sends once.
TEST_F(MainScreenTest, FactoryResetAndReceiverUpgradeAskFirst)
{
    m_center->f_setConnectStatusConnected();
    // Factory reset is started by an action's activated signal and answered in confirmDialog; the
    // receiver upgrade is started by a row's pressed signal and answered in warningDialog.
    struct Case { const char* row; const char* trigger; const char* dialog; const char* yes; const char* no;
                  const char* call; };
    const Case cases[] = {
        {"factoryResetAction", "activated", "confirmDialog", "confirmYes", "confirmNo", "restoreFacSet()"},
        {"receiverUpgradeRow", "pressed", "warningDialog", "okButton", "cancelButton", "updateRcv()"},
    };
    for (const Case& c : cases) {
        QObject* dialog = find(c.dialog);
        // No is answered first and Yes second, with the call list cleared each round; the trigger
        // alone must send nothing.
        for (const char* answer : {c.no, c.yes}) {
            m_cmd->calls.clear();
            QMetaObject::invokeMethod(find(c.row), c.trigger);
            EXPECT_TRUE(m_cmd->calls.isEmpty()) << c.row;
            ASSERT_TRUE(dialog->property("visible").toBool()) << c.row;
            click(item(answer));
            EXPECT_FALSE(dialog->property("visible").toBool()) << c.row;
            // answer == c.yes compares pointers, which tells which of the two struct fields the
            // loop is on.
            EXPECT_EQ(m_cmd->calls, answer == c.yes ? QStringList({c.call}) : QStringList()) << c.row << answer;
        }
    }
}

// The record dialog takes a typed name as it is (".DB" is added where it is
// missing) in the folder shown, and its button saves.
TEST_F(MainScreenTest, RecordDialogTakesATypedNameWithoutTheSuffix)
{
    QSignalSpy save(m_center, &InformationCenter::sigSaveFile);
    m_center->setProperty("deviceName", "OrvDemo");
    m_center->f_setConnectStatusConnected();
    click(item("recordButton"));
    QObject* dialog = find("recordDialog");
    ASSERT_TRUE(dialog->property("visible").toBool());
    QQuickItem* input = item("recordNameInput");
    QQuickItem* saveButton = item("recordSaveButton");
    EXPECT_EQ(saveButton->property("text").toString(), "保存");
    EXPECT_TRUE(input->property("text").toString().startsWith("OrvDemo_"));
    saveScreenshot(QStringLiteral("record_dialog.png"));
    // The expected folder is the process's current directory, followed by a slash.
    const QString folder = QDir::currentPath() + "/";

    // The file the recorder is given, from the file URL text sent.
    struct Case { const char* typed; bool offered; const char* file; };
    // Empty, blank and slash names disable Save; ".DB" is added unless the name already ends in
    // ".db", which is kept as typed; spaces and '#' are kept.
    const Case cases[] = {
        {"", false, nullptr},
        {"   ", false, nullptr},
        {"a/b", false, nullptr},
        {"survey", true, "survey.DB"},
        {"survey.db", true, "survey.db"},
        {"night run #2", true, "night run #2.DB"},
    };
    for (const Case& c : cases) {
        // A save closes the dialog, so it is reopened before the next case; refused names leave it
        // open.
        if (!dialog->property("visible").toBool())
            click(item("recordButton"));
        input->setProperty("text", QString::fromUtf8(c.typed));
        EXPECT_EQ(saveButton->isEnabled(), c.offered) << c.typed;
        click(saveButton);
        if (!c.offered) {
            EXPECT_TRUE(save.isEmpty()) << c.typed;
            continue;
        }
        ASSERT_EQ(save.count(), 1) << c.typed;
        // toLocalFile decodes the URL text, so the path matches only if the sender percent-encodes
        // the space and '#' in "night run #2"; a raw '#' would start a fragment.
        EXPECT_EQ(QUrl(save.takeFirst().at(0).toString()).toLocalFile(), folder + QString::fromUtf8(c.file)) << c.typed;
        EXPECT_FALSE(dialog->property("visible").toBool()) << c.typed;
    }

    // Enter in the name field saves as the button does.
    click(item("recordButton"));
    input->setProperty("text", "enter");
    // Focus is needed so that the Return key reaches the name field.
    input->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_EQ(save.count(), 1);
    EXPECT_EQ(QUrl(save.takeFirst().at(0).toString()).toLocalFile(), folder + "enter.DB");
}

// While recording, the picture carries a red REC mark with the time since
// the start and the size written; it goes with the recording.
TEST_F(MainScreenTest, RecordingMarkShowsTimeAndSize)
{
    QQuickItem* badge = item("recordingBadge");
    QQuickItem* text = item("recordingBadgeText");
    EXPECT_FALSE(badge->isVisible());
    m_center->setIsSavingFile(true);
    // 5 MiB is shown as "5.0 MB" with one decimal, so sizes are counted in 1024-based units.
    m_center->setSavedBytes(5.0 * 1024 * 1024);
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(text->property("text").toString(), "REC  00:00:00  5.0 MB");
    // The clock runs from the start.
    QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().startsWith("REC  00:00:01"), 5000);
    // 3.5 GiB switches to GB and is shown with two decimals.
    m_center->setSavedBytes(3.5 * 1024 * 1024 * 1024);
    EXPECT_TRUE(text->property("text").toString().endsWith("3.50 GB"));
    // Clear of the toolbar and inside the picture.
    const QRectF mark = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
    QQuickItem* toolBar = item("toolBar");
    EXPECT_FALSE(mark.intersects(toolBar->mapRectToScene(QRectF(0, 0, toolBar->width(), toolBar->height()))));
    EXPECT_LE(mark.right(), m_window->width());
    saveScreenshot(QStringLiteral("recording_mark.png"));
    // Stopping the recording hides the mark.
    m_center->setIsSavingFile(false);
    EXPECT_FALSE(badge->isVisible());
}

} // namespace
