// The real station, started as the executable starts it, against the
// simulated head in a private pair of network namespaces (scripts/netns-run
// starts the simulator and this test; see tests/CMakeLists.txt).

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include <QLineSeries>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "CmdDialog.h"
#include "DemodulationCurve.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "MainWindow.h"
#include "SimLog.h"
#include "Station.h"
#include "StationHarness.h"
#include "Wait.h"

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

class StationE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (env("SIM_LOG").isEmpty() || env("HEAD_IP").isEmpty())
            GTEST_SKIP() << "runs under scripts/netns-run";
        ASSERT_TRUE(m_harness.valid());
        startStation();
    }

    // The station as the executable starts it, in the test's working folder.
    void startStation()
    {
        QString error;
        ASSERT_TRUE(m_harness.start(&error)) << error.toStdString();
        m_station = m_harness.station();
        m_window = m_harness.window();
        m_center = m_harness.center();
        m_cmd = m_harness.cmd();
        m_ini = m_harness.ini();
    }

    bool connectTo(const QString& headIp) { return m_harness.connectTo(headIp); }
    QQuickItem* item(const char* parent, const char* name) const { return m_harness.item(parent, name); }
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        m_harness.click(target);
    }

    // Waits until a new frame has come and the window shows something else than `before`.
    bool pictureChangesFrom(const QImage& before)
    {
        const auto serial = m_center->frameSerialNum();
        return waitUntil([&] { return m_center->frameSerialNum() != serial && m_window->grabWindow() != before; });
    }

    StationHarness m_harness;
    Station* m_station = nullptr;
    QQuickWindow* m_window = nullptr;
    InformationCenter* m_center = nullptr;
    CmdDialog* m_cmd = nullptr;
    IniInfo* m_ini = nullptr;
};

} // namespace

TEST_F(StationE2E, FindConnectStartAndClose)
{
    const QString headIp = env("HEAD_IP");
    m_ini->setGamma(1.2);
    m_ini->setBrightness(20);
    m_ini->setCurDist(40);
    const QImage placeholder = m_window->grabWindow();

    // Connect button: the dialog opens and the search runs.
    click(item("toolBar", "connectButton"));
    QQuickItem* dialog = item(nullptr, "connectDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(m_center->connectStatus(), InformationCenter::TryConnect);

    // The simulated head is published after a probe cycle.
    const QString entry = QStringLiteral("OrvE2E\n") + headIp;
    ASSERT_TRUE(waitUntil([&] { return m_center->searchedNameAndIp().contains(entry); }))
        << m_center->searchedNameAndIp().join('|').toStdString();

    // Pick it and connect.
    QQuickItem* input = item("connectDialog", "ipInput");
    ASSERT_TRUE(input);
    input->setProperty("text", headIp);
    click(item("connectDialog", "dialogConnectButton"));
    ASSERT_TRUE(waitUntil([&] { return m_center->connectStatus() == InformationCenter::Connected; }));
    EXPECT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    QObject* footer = m_station->root()->findChild<QObject*>("mainFooter");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->property("sonarStateText").toString(), QStringLiteral("已连接"));
    EXPECT_EQ(m_center->dstIp(), headIp);

    // The saved settings follow in steps: time, gamma, brightness, the
    // automatic work cycle the range needs, then the data destination, the
    // range (after the cycle's acknowledgement) and the power (at a fixed
    // step), which a busy machine may send in another order.
    ASSERT_TRUE(m_harness.waitForSettingsPush());
    std::vector<SimFrame> frames = SimLog::read();
    const std::vector<int> codes = SimLog::codes(SimLog::commands(frames));
    ASSERT_EQ(codes.size(), 7u) << "one push on one connection";
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 4), (std::vector<int>{28, 38, 24, 2}));
    EXPECT_EQ(std::set<int>(codes.begin() + 4, codes.end()), (std::set<int>{0, 9, 16}));

    // The data receiver now listens on the address that reaches the head, and
    // the head was told that address and the port the receiver reported.
    EXPECT_EQ(m_center->hostIp(), env("STATION_IP"));
    const QStringList ip = env("STATION_IP").split('.');
    const quint16 port = m_center->hostUdpPort().toUShort();
    QByteArray destination = QByteArray::fromHex("434d4400");
    for (int k = 3; k >= 0; --k)
        destination.append(char(ip[k].toInt()));
    destination.append(char(port & 0xff)).append(char(port >> 8));
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const SimFrame& f) { return f.bytes == destination; }))
        << "expected " << destination.toHex().constData();

    // Start: the head streams, the picture leaves the placeholder and keeps changing.
    click(item("toolBar", "startButton"));
    ASSERT_TRUE(pictureChangesFrom(placeholder));
    const QImage first = m_window->grabWindow();
    EXPECT_TRUE(pictureChangesFrom(first));
    EXPECT_EQ(footer->property("sonarStateText").toString(), QStringLiteral("已启动"));
    first.save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_live_zh.png"));

    // The same screen in English, switched at run time.
    m_station->languages()->setLanguage(QStringLiteral("en_US"));
    EXPECT_TRUE(waitUntil([&] { return footer->property("sonarStateText").toString() == QStringLiteral("Started"); }));
    m_window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_live_en.png"));

    // Closing stops the head and switches its transmitter off.
    const std::size_t before = SimLog::read().size();
    m_window->close();
    auto sentSinceClose = [&](const char* hex) {
        const std::vector<SimFrame> now = SimLog::read();
        return std::any_of(now.begin() + std::ptrdiff_t(std::min(before, now.size())), now.end(),
                           [&](const SimFrame& f) { return f.bytes == QByteArray::fromHex(hex); });
    };
    EXPECT_TRUE(waitUntil([&] { return sentSinceClose("434d440600"); })) << "stopped";
    EXPECT_TRUE(waitUntil([&] { return sentSinceClose("434d441000"); })) << "transmitter off";
}

// The head switched to demodulation data and then to passive detection: the
// station shows each stream, the chart follows the crosshair's channel and
// the DOA display takes the head's frequency and bearing ranges.
TEST_F(StationE2E, DemodulationThenDirectionOfArrival)
{
    ASSERT_TRUE(connectTo(env("HEAD_IP")));
    ASSERT_TRUE(m_harness.waitForSettingsPush()); // with the data destination

    m_cmd->dataSetting(VoDovuzidEVE::PacketType::Demodulation);
    click(item("toolBar", "startButton"));
    ASSERT_TRUE(waitUntil([&] { return m_center->packType() == VoDovuzidEVE::PacketType::Demodulation; })) << "no demodulation frame";
    QQuickItem* crosshair = item(nullptr, "demodulationCrosshair");
    ASSERT_TRUE(crosshair);
    EXPECT_TRUE(crosshair->isVisible());
    EXPECT_TRUE(item(nullptr, "maxChannelLine")->isVisible());
    const QImage strip = m_window->grabWindow();
    EXPECT_TRUE(pictureChangesFrom(strip)) << "the picture follows the stream";
    strip.save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_demod.png"));

    // The chart window shows the channel under the crosshair once it is frozen.
    m_center->setIsDemodulatingChart(true);
    DemodulationCurve* chart = m_station->mainWindow()->chart();
    ASSERT_TRUE(chart);
    const int rows = m_center->packNumPerFrame() * m_center->rowNumPerPack();
    EXPECT_TRUE(waitUntil([&] { return chart->series(DemodulationCurve::Strength)->count() == rows; }));
    EXPECT_EQ(chart->series(DemodulationCurve::Phase)->count(), rows) << "I/Q data has a phase";
    const QPointF at = crosshair->mapToScene(QPointF(crosshair->width() * 0.75, crosshair->height() * 0.5));
    QTest::mouseMove(m_window, at.toPoint());
    QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(crosshair->property("frozen").toBool());
    EXPECT_EQ(crosshair->property("channel").toInt(), m_center->numPerRow() * 3 / 4);
    EXPECT_EQ(chart->series(DemodulationCurve::Contrast)->count(), m_center->numPerRow());
    chart->grab().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_demod_chart.png"));
    m_center->setIsDemodulatingChart(false);
    EXPECT_FALSE(m_station->mainWindow()->chart());

    // The fan view.
    m_center->setDemodulation(true);
    EXPECT_FALSE(crosshair->isVisible());
    const QImage fan = m_window->grabWindow();
    EXPECT_TRUE(pictureChangesFrom(fan)) << "the fan follows the stream";
    m_window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_demod_fan.png"));

    // Passive detection: direction-of-arrival spectra over the head's ranges
    // (half to one and a half times its 37.5 kHz listening frequency, -90 to 90 degrees).
    m_cmd->passiveDetection(1);
    ASSERT_TRUE(waitUntil([&] { return m_center->isDoaData(); })) << "no direction-of-arrival frame";
    EXPECT_TRUE(waitUntil([&] { return m_center->doaMaxFre() > 0; }));
    EXPECT_NEAR(m_center->doaMinFre(), 18750, 1);
    EXPECT_NEAR(m_center->doaMaxFre(), 56250, 1);
    EXPECT_NEAR(m_center->doaMinAngle(), -90, 0.01);
    EXPECT_NEAR(m_center->doaMaxAngle(), 90, 0.01);

    QQuickItem* doaLine = item(nullptr, "doaLine");
    ASSERT_TRUE(doaLine);
    EXPECT_FALSE(doaLine->isVisible());
    click(item("toolBar", "rangingButton"));
    EXPECT_TRUE(doaLine->isVisible());
    // The middle of the frequency half reads the middle of the range.
    const double half = (doaLine->width() - 56) / 2;
    const QPointF middle = doaLine->mapToScene(QPointF(16 + half / 2, doaLine->height() * 0.4));
    QTest::mouseMove(m_window, middle.toPoint());
    EXPECT_EQ(doaLine->property("readout").toString(), QStringLiteral("37.5k"));
    const QImage doa = m_window->grabWindow();
    EXPECT_TRUE(pictureChangesFrom(doa)) << "the waterfall runs";
    doa.save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_doa.png"));
    m_window->close();
}

namespace {

float floatAt(const QByteArray& frame, int offset)
{
    float v = 0;
    if (frame.size() >= offset + 4)
        std::memcpy(&v, frame.constData() + offset, 4);
    return v;
}

// The command frames of the newest connection, heartbeats left out.
std::vector<QByteArray> framesOfLastConnection()
{
    std::vector<QByteArray> out;
    for (const SimFrame& f : SimLog::commands(SimLog::read()))
        out.push_back(f.bytes);
    return out;
}

bool hasFrame(const std::vector<QByteArray>& frames, int code, const std::function<bool(const QByteArray&)>& test)
{
    return std::any_of(frames.begin(), frames.end(),
                       [&](const QByteArray& f) { return quint8(f[3]) == code && test(f); });
}

} // namespace

// Range and brightness set in the working parameters and the gamma of its
// slider reach the head; they are kept, and after a restart of the station
// they go to the head again right after the connection.
TEST_F(StationE2E, SettingsKeptAcrossARestartArePushedAfterConnecting)
{
    const QString headIp = env("HEAD_IP");
    ASSERT_TRUE(connectTo(headIp));
    ASSERT_TRUE(m_harness.waitForSettingsPush());

    QObject* root = m_station->root();
    QMetaObject::invokeMethod(root, "setSettingsOpen", Q_ARG(QVariant, true));
    root->findChild<QObject*>("settingsTabBar")->setProperty("currentIndex", 0);
    // The panel slides open; its rows are clicked once it is there.
    QQuickItem* panel = item(nullptr, "settingsPanel");
    ASSERT_TRUE(panel);
    const double open = m_window->width() - root->property("mainContentWidth").toDouble();
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(panel->width(), open); }));
    for (const auto& [rowName, typed] : {std::pair{"rangeRow", "60"}, std::pair{"brightnessRow", "25"}}) {
        QObject* row = root->findChild<QObject*>(rowName);
        ASSERT_TRUE(row) << rowName;
        auto* field = qobject_cast<QQuickItem*>(row->property("field").value<QObject*>());
        field->forceActiveFocus();
        field->setProperty("text", QString::fromLatin1(typed));
        click(qobject_cast<QQuickItem*>(row->property("setButton").value<QObject*>()));
    }
    QMetaObject::invokeMethod(root->findChild<QObject*>("gammaSlider"), "send", Q_ARG(QVariant, 1.3));

    // A range beyond the work cycle goes after the automatic cycle's acknowledgement.
    auto isRange60 = [](const QByteArray& f) { return floatAt(f, 4) == 60.0f; };
    auto isBrightness25 = [](const QByteArray& f) { return f.size() == 5 && quint8(f[4]) == 25; };
    auto isGamma13 = [](const QByteArray& f) { return qFuzzyCompare(floatAt(f, 4), 1.3f); };
    EXPECT_TRUE(waitUntil([&] { return hasFrame(framesOfLastConnection(), 9, isRange60); }));
    EXPECT_TRUE(waitUntil([&] { return hasFrame(framesOfLastConnection(), 24, isBrightness25); }));
    EXPECT_TRUE(waitUntil([&] { return hasFrame(framesOfLastConnection(), 38, isGamma13); }));
    std::vector<QByteArray> frames;
    EXPECT_DOUBLE_EQ(m_ini->curDist(), 60.0);
    EXPECT_EQ(m_ini->brightness(), 25);
    EXPECT_NEAR(m_ini->gamma(), 1.3, 1e-9);

    // A new start in the same folder: the kept values are pushed once connected.
    startStation();
    EXPECT_DOUBLE_EQ(m_ini->curDist(), 60.0);
    ASSERT_TRUE(connectTo(headIp));
    ASSERT_TRUE(m_harness.waitForSettingsPush());
    frames = framesOfLastConnection();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(quint8(frames[0][3]), 28) << "the clock first";
    EXPECT_TRUE(quint8(frames[1][3]) == 38 && isGamma13(frames[1])) << frames[1].toHex().constData();
    EXPECT_TRUE(quint8(frames[2][3]) == 24 && isBrightness25(frames[2])) << frames[2].toHex().constData();
    EXPECT_TRUE(hasFrame(frames, 9, isRange60));
    m_window->close();
}
