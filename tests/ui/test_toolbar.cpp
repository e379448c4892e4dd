// The toolbar on the whole main screen: order, tooltips and enabling of the
// buttons, settings, flips and palettes (remembered across a restart),
// passive detection, synchronous start/stop and the remote command.
#include "MainScreenHarness.h"
#include "PipelineSupport.h"
#include "Wait.h"

#include <QSignalSpy>

namespace {

using ToolbarTest = MainScreenHarness;

// The toolbar's part of a window picture, with extraHeight below the row.
QImage toolbarArea(const QImage& shot, QQuickItem* toolBar, qreal extraHeight)
{
    const QRectF r = toolBar->mapRectToScene(QRectF(0, 0, toolBar->width(), toolBar->height() + extraHeight));
    return shot.copy(r.toAlignedRect().adjusted(-4, -4, 4, 4));
}

TEST_F(ToolbarTest, ButtonsStandLeftToRightWithTheirTooltips)
{
    struct Button { const char* name; const char* tip; };
    const Button buttons[] = {
        {"connectButton", "连接"}, {"startButton", "启动"}, {"transmitButton", "发射"},
        {"recordButton", "保存"}, {"playbackButton", "回放"}, {"rangingButton", "测距"},
        {"settingsButton", "设置"}, {"flipHorizontalButton", "水平翻转"}, {"flipVerticalButton", "垂直翻转"},
        {"passiveDetectionButton", "被动检测"}, {"syncStartButton", "同步启动"}, {"paletteButton", "色板"},
    };
    m_center->setProperty("haveDoaMode", true);
    ASSERT_TRUE(waitForFrame()); // the row places the shown button
    const qreal side = std::min(58.0, m_window->width() * 0.05);
    qreal lastX = -1;
    for (const Button& b : buttons) {
        QQuickItem* button = item(b.name);
        ASSERT_TRUE(button) << b.name;
        EXPECT_EQ(button->property("tipText").toString(), b.tip) << b.name;
        EXPECT_DOUBLE_EQ(button->width(), side) << b.name;
        const qreal x = button->mapToScene(QPointF(0, 0)).x();
        EXPECT_GT(x, lastX) << b.name;
        lastX = x;
        // Disabled buttons are drawn at half opacity.
        EXPECT_DOUBLE_EQ(button->opacity(), button->isEnabled() ? 1.0 : 0.5) << b.name;
    }
    EXPECT_FALSE(item("startButton")->isEnabled());
    EXPECT_FALSE(item("syncStartButton")->isEnabled());
    EXPECT_TRUE(item("settingsButton")->isEnabled());

    m_center->setProperty("haveDoaMode", false);
    EXPECT_FALSE(item("passiveDetectionButton")->isVisible());
    m_center->f_setConnectStatusConnected();
    EXPECT_TRUE(item("syncStartButton")->isEnabled());
    toolbarArea(grabPicture(), item("toolBar"), 0).save(QStringLiteral(ORV_TEST_ARTIFACTS "/toolbar.png"));
}

TEST_F(ToolbarTest, SettingsButtonOpensAndClosesThePanel)
{
    QQuickItem* button = item("settingsButton");
    click(button);
    EXPECT_TRUE(m_root->property("isSettingsOpen").toBool());
    EXPECT_DOUBLE_EQ(m_root->property("mainContentWidth").toDouble(), 1024 * (1 - 0.36));
    EXPECT_TRUE(button->property("iconSource").toString().endsWith("settings_open.svg"));
    click(button);
    EXPECT_FALSE(m_root->property("isSettingsOpen").toBool());
    EXPECT_DOUBLE_EQ(m_root->property("mainContentWidth").toDouble(), 1024.0);
    EXPECT_TRUE(button->property("iconSource").toString().endsWith("settings.svg"));
}

TEST_F(ToolbarTest, FlipsAndPaletteAreRememberedAcrossARestart)
{
    EXPECT_FALSE(m_center->isMirrorHor());
    EXPECT_EQ(m_center->colorTable(), 1);

    click(item("flipHorizontalButton"));
    click(item("flipVerticalButton"));
    EXPECT_TRUE(m_center->isMirrorHor());
    EXPECT_TRUE(m_center->isMirrorVec());
    EXPECT_TRUE(item("flipHorizontalButton")->property("iconSource").toString().endsWith("flip_hor_on.svg"));

    // Direction-of-arrival data is never flipped from here.
    m_center->setProperty("packType", int(VoDovuzidEVE::PacketType::Doa));
    EXPECT_FALSE(item("flipHorizontalButton")->isEnabled());
    EXPECT_FALSE(item("flipVerticalButton")->isEnabled());
    m_center->setProperty("packType", int(VoDovuzidEVE::PacketType::BeamData));

    QQuickItem* list = item("paletteList");
    EXPECT_FALSE(list->isVisible());
    click(item("paletteButton"));
    ASSERT_TRUE(list->isVisible());
    // The toolbar row places the list when it next lays out.
    EXPECT_TRUE(waitUntil([&] { return list->x() > 0; }));
    const qreal side = item("paletteButton")->height();
    EXPECT_DOUBLE_EQ(list->height(), side * 3.5);
    EXPECT_DOUBLE_EQ(list->width(), side * 3.5);
    EXPECT_DOUBLE_EQ(list->mapToScene(QPointF(0, 0)).y(), item("toolBar")->mapToScene(QPointF(0, 0)).y());
    EXPECT_GT(list->mapToScene(QPointF(0, 0)).x(), item("paletteButton")->mapToScene(QPointF(side, 0)).x());
    for (int k = 0; k < 7; ++k)
        ASSERT_TRUE(descendant(list, QStringLiteral("paletteSwatch%1").arg(k))) << k;
    EXPECT_FALSE(descendant(list, "paletteSwatch7"));
    EXPECT_TRUE(descendant(list, "paletteSwatch1")->property("current").toBool());

    click(descendant(list, "paletteSwatch4"));
    EXPECT_EQ(m_center->colorTable(), 4);
    EXPECT_TRUE(descendant(list, "paletteSwatch4")->property("current").toBool());
    EXPECT_FALSE(descendant(list, "paletteSwatch1")->property("current").toBool());
    toolbarArea(grabPicture(), item("toolBar"), side * 2.6).save(QStringLiteral(ORV_TEST_ARTIFACTS "/palette_list.png"));

    reloadScreen();
    EXPECT_TRUE(m_center->isMirrorHor());
    EXPECT_TRUE(m_center->isMirrorVec());
    EXPECT_EQ(m_center->colorTable(), 4);
    EXPECT_TRUE(descendant(item("paletteList"), "paletteSwatch4")->property("current").toBool());

    click(item("flipHorizontalButton"));
    reloadScreen();
    EXPECT_FALSE(m_center->isMirrorHor());
    EXPECT_TRUE(m_center->isMirrorVec());
}

TEST_F(ToolbarTest, PassiveDetectionStartsAndStops)
{
    QQuickItem* button = item("passiveDetectionButton");
    EXPECT_FALSE(button->isVisible());
    m_center->setProperty("haveDoaMode", true);
    ASSERT_TRUE(button->isVisible());

    click(button);
    EXPECT_EQ(button->property("tipText").toString(), "停止");
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "被动检测");
    click(button);
    EXPECT_EQ(button->property("tipText").toString(), "被动检测");
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "停止被动检测");
    EXPECT_EQ(m_cmd->calls, QStringList({"passiveDetection(1)", "passiveDetection(0)"}));
}

TEST_F(ToolbarTest, SynchronousStartStopBroadcastsAndTellsTheOperator)
{
    QQuickItem* button = item("syncStartButton");
    click(button);
    EXPECT_TRUE(m_sender->sent.isEmpty()); // disabled until connected

    m_center->f_setConnectStatusConnected();
    click(button);
    EXPECT_EQ(m_sender->sent, QList<bool>({true}));
    EXPECT_EQ(lastTip(), "同步启动");
    EXPECT_EQ(button->property("tipText").toString(), "同步停止");
    click(button);
    EXPECT_EQ(m_sender->sent, QList<bool>({true, false}));
    EXPECT_EQ(lastTip(), "同步停止");
    // The sonar itself is not told.
    EXPECT_TRUE(m_cmd->calls.isEmpty());
}

// Another station's start or stop without a head here: nothing to start,
// one log line, no button moves.
TEST_F(ToolbarTest, RemoteCommandWithoutAHeadIsIgnoredWithALogLine)
{
    LogCapture log;
    QQuickItem* start = item("startButton");
    QQuickItem* sync = item("syncStartButton");
    for (bool on : {true, false}) {
        emit m_remote->commandReceived(on);
        EXPECT_FALSE(start->property("checked").toBool()) << on;
        EXPECT_FALSE(sync->property("checked").toBool()) << on;
    }
    EXPECT_TRUE(m_cmd->calls.isEmpty());
    EXPECT_TRUE(m_sender->sent.isEmpty());
    EXPECT_EQ(log.count("未连接声呐，忽略远程同步启动"), 1);
    EXPECT_FALSE(find("toolBar")->property("m_start").toBool());
}

// With a head, another station's start acts as the start button here: a
// playback gives way first, then the head is started; the stop stops it.
// Nothing is broadcast again.
TEST_F(ToolbarTest, RemoteCommandWithAHeadActsAsTheStartButton)
{
    QQuickItem* start = item("startButton");
    QQuickItem* sync = item("syncStartButton");
    m_center->f_setConnectStatusConnected();
    m_center->setIsReadingFile(true);
    QObject::connect(m_center, &InformationCenter::sigStopReadFile, m_cmd, [this] {
        m_cmd->calls << "sigStopReadFile";
        m_center->setIsReadingFile(false);
    });

    emit m_remote->commandReceived(true);
    EXPECT_EQ(m_cmd->calls, QStringList({"sigStopReadFile", "startSetting(1)"}));
    EXPECT_TRUE(start->property("checked").toBool());
    EXPECT_TRUE(sync->property("checked").toBool());
    EXPECT_TRUE(find("toolBar")->property("m_start").toBool());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "已启动");
    EXPECT_TRUE(item("transmitButton")->isEnabled());

    // Started already: a second start changes nothing.
    emit m_remote->commandReceived(true);
    EXPECT_EQ(m_cmd->calls.size(), 2);

    emit m_remote->commandReceived(false);
    EXPECT_EQ(m_cmd->calls.last(), "startSetting(0)");
    EXPECT_FALSE(start->property("checked").toBool());
    EXPECT_FALSE(sync->property("checked").toBool());
    EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), "未启动");
    EXPECT_TRUE(m_sender->sent.isEmpty());
}

// The footer says "已启动" only once the head acknowledged the start; a
// refusal or no answer in time puts the button back, with a tip. The same
// for the stop. An answer nobody waits for any more changes nothing.
TEST_F(ToolbarTest, StartAndStopAreReportedOnlyOnceTheHeadAcknowledged)
{
    m_cmd->answerStart = false;
    QQuickItem* start = item("startButton");
    QObject* toolBar = find("toolBar");
    m_center->f_setConnectStatusConnected();
    const QString connectedState = prop("mainFooter", "sonarStateText").toString();

    struct Step { bool press; int value; bool acknowledged; bool checked; const char* state; const char* tip; };
    const Step steps[] = {
        {true, 1, false, false, nullptr, "声呐未确认启动，已恢复为未启动"},
        {true, 1, true, true, "已启动", nullptr},
        {true, 0, false, true, "已启动", "声呐未确认停止，已恢复为启动"},
        {true, 0, true, false, "未启动", nullptr},
        {false, 1, true, false, "未启动", nullptr}, // late: nobody waits for it
    };
    for (const Step& s : steps) {
        const int tips = prop("mainFooter", "tipCount").toInt();
        if (s.press) {
            click(start);
            EXPECT_EQ(m_cmd->calls.last(), QStringLiteral("startSetting(%1)").arg(s.value));
            // Waiting: the button shows the request and spins, the footer keeps its state.
            EXPECT_EQ(start->property("checked").toBool(), s.value == 1);
            EXPECT_TRUE(start->property("busy").toBool());
            EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), s.value == 1 ? connectedState : "已启动");
        }
        emit m_cmd->sigStartAnswered(s.value, s.acknowledged);
        EXPECT_FALSE(start->property("busy").toBool());
        EXPECT_EQ(start->property("checked").toBool(), s.checked) << s.value << s.acknowledged;
        EXPECT_EQ(toolBar->property("m_start").toBool(), s.checked) << s.value << s.acknowledged;
        EXPECT_EQ(prop("mainFooter", "sonarStateText").toString(), s.state ? s.state : connectedState);
        if (s.tip)
            EXPECT_EQ(lastTip(), s.tip);
        else
            EXPECT_EQ(prop("mainFooter", "tipCount").toInt(), tips);
    }
}

} // namespace
