// The real station, started as the executable starts it, against the
// simulated head in a private pair of network namespaces (scripts/netns-run
// starts the simulator and this test; see tests/CMakeLists.txt).

#include <algorithm>
#include <cstring>
#include <functional>

#include <QApplication>
#include <QLineSeries>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "CmdDialog.h"
#include "DemodulationCurve.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LanguageSet.h"
#include "MainWindow.h"
#include "Station.h"

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

struct SimFrame {
    int connection;
    int ms;
    QByteArray bytes;
};

// The simulator's log: one "rx c=<conn> t=<ms> <hex>" line per command frame.
std::vector<SimFrame> receivedFrames()
{
    std::vector<SimFrame> frames;
    QFile log(env("SIM_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return frames;
    static const QRegularExpression rx(QStringLiteral("^rx c=(\\d+) t=(\\d+) (.*)$"));
    for (const QByteArray& line : log.readAll().split('\n')) {
        const auto m = rx.match(QString::fromLatin1(line));
        if (m.hasMatch())
            frames.push_back({m.captured(1).toInt(), m.captured(2).toInt(), QByteArray::fromHex(m.captured(3).toLatin1())});
    }
    return frames;
}

class StationE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (env("SIM_LOG").isEmpty() || env("HEAD_IP").isEmpty())
            GTEST_SKIP() << "runs under scripts/netns-run";
        ASSERT_TRUE(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("native"));
        startStation();
    }

    // The station as the executable starts it, in the test's working folder.
    void startStation()
    {
        m_station.reset();
        m_station = std::make_unique<Station>(*qApp);
        QString error;
        ASSERT_TRUE(m_station->load(&error)) << error.toStdString();
        m_window = qobject_cast<QQuickWindow*>(m_station->root());
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
        m_center = m_station->root()->findChild<InformationCenter*>("c_cppInformationCenter");
        m_cmd = m_station->root()->findChild<CmdDialog*>("c_cppCmdDialog");
        m_ini = m_station->root()->findChild<IniInfo*>("c_cppIniInfo");
        ASSERT_TRUE(m_center && m_cmd && m_ini);
    }

    bool connectTo(const QString& headIp)
    {
        emit m_center->sigCreateSearchThread(true);
        emit m_center->sigConnecting(true, headIp);
        return waitFor([&] { return m_center->connectStatus() == InformationCenter::Connected; }, 4000);
    }

    QQuickItem* item(const char* parent, const char* name) const
    {
        QObject* scope = parent ? m_station->root()->findChild<QObject*>(parent) : m_station->root();
        return scope ? scope->findChild<QQuickItem*>(name) : nullptr;
    }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    template <typename Pred>
    bool waitFor(Pred done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Station> m_station;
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
    EXPECT_TRUE(waitFor([&] { return dialog->isVisible(); }, 2000));
    EXPECT_EQ(m_center->connectStatus(), InformationCenter::TryConnect);

    // The simulated head is published after a probe cycle.
    const QString entry = QStringLiteral("OrvE2E\n") + headIp;
    ASSERT_TRUE(waitFor([&] { return m_center->searchedNameAndIp().contains(entry); }, 8000))
        << m_center->searchedNameAndIp().join('|').toStdString();

    // Pick it and connect.
    QQuickItem* input = item("connectDialog", "ipInput");
    ASSERT_TRUE(input);
    input->setProperty("text", headIp);
    click(item("connectDialog", "dialogConnectButton"));
    ASSERT_TRUE(waitFor([&] { return m_center->connectStatus() == InformationCenter::Connected; }, 4000));
    EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }, 2000));
    QObject* footer = m_station->root()->findChild<QObject*>("mainFooter");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->property("sonarStateText").toString(), QStringLiteral("已连接"));
    EXPECT_EQ(m_center->dstIp(), headIp);

    // The saved settings follow in 200 ms steps; the range needs the automatic
    // work cycle first and goes 500 ms later.
    QTest::qWait(1700);
    std::vector<SimFrame> frames = receivedFrames();
    ASSERT_FALSE(frames.empty());
    const int conn = frames.front().connection;
    const int t0 = frames.front().ms;
    struct Step { int code; int at; };
    const Step steps[] = {{28, 0}, {38, 200}, {24, 400}, {2, 600}, {0, 1000}, {9, 1100}, {16, 1200}};
    std::size_t i = 0;
    for (const SimFrame& f : frames) {
        if (f.connection != conn || f.bytes.size() < 4 || quint8(f.bytes[3]) == 77)
            continue; // heartbeats come every 3 s
        ASSERT_LT(i, std::size(steps)) << "unexpected frame " << f.bytes.toHex().constData();
        EXPECT_EQ(quint8(f.bytes[3]), steps[i].code) << "step " << i;
        EXPECT_NEAR(f.ms - t0, steps[i].at, 150) << "code " << steps[i].code;
        ++i;
    }
    EXPECT_EQ(i, std::size(steps));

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

    // Start: the head streams and the picture changes between two grabs.
    click(item("toolBar", "startButton"));
    QTest::qWait(1500);
    const QImage first = m_window->grabWindow();
    QTest::qWait(700);
    const QImage second = m_window->grabWindow();
    EXPECT_NE(first, placeholder);
    EXPECT_NE(first, second);
    EXPECT_EQ(footer->property("sonarStateText").toString(), QStringLiteral("已启动"));
    first.save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_live_zh.png"));

    // The same screen in English, switched at run time.
    m_station->languages()->setLanguage(QStringLiteral("en_US"));
    QTest::qWait(300);
    EXPECT_EQ(footer->property("sonarStateText").toString(), QStringLiteral("Started"));
    m_window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_live_en.png"));

    // Closing stops the head and switches its transmitter off.
    const std::size_t before = receivedFrames().size();
    m_window->close();
    QTest::qWait(500);
    frames = receivedFrames();
    bool stopped = false, silenced = false;
    for (std::size_t k = before; k < frames.size(); ++k) {
        stopped |= frames[k].bytes == QByteArray::fromHex("434d440600");
        silenced |= frames[k].bytes == QByteArray::fromHex("434d441000");
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(silenced);
}

// The head switched to demodulation data and then to passive detection: the
// station shows each stream, the chart follows the crosshair's channel and
// the DOA display takes the head's frequency and bearing ranges.
TEST_F(StationE2E, DemodulationThenDirectionOfArrival)
{
    ASSERT_TRUE(connectTo(env("HEAD_IP")));
    QTest::qWait(1500); // the data destination is sent about a second after connecting

    m_cmd->dataSetting(1);
    click(item("toolBar", "startButton"));
    ASSERT_TRUE(waitFor([&] { return m_center->packType() == 1; }, 5000)) << "no demodulation frame";
    QQuickItem* crosshair = item(nullptr, "demodulationCrosshair");
    ASSERT_TRUE(crosshair);
    EXPECT_TRUE(crosshair->isVisible());
    EXPECT_TRUE(item(nullptr, "maxChannelLine")->isVisible());
    QTest::qWait(500);
    const QImage strip = m_window->grabWindow();
    QTest::qWait(700);
    EXPECT_NE(strip, m_window->grabWindow()) << "the picture follows the stream";
    strip.save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_demod.png"));

    // The chart window shows the channel under the crosshair once it is frozen.
    m_center->setIsDemodulatingChart(true);
    DemodulationCurve* chart = m_station->mainWindow()->chart();
    ASSERT_TRUE(chart);
    const int rows = m_center->packNumPerFrame() * m_center->rowNumPerPack();
    EXPECT_TRUE(waitFor([&] { return chart->series(DemodulationCurve::Strength)->count() == rows; }, 3000));
    EXPECT_EQ(chart->series(DemodulationCurve::Phase)->count(), rows) << "I/Q data has a phase";
    const QPointF at = crosshair->mapToScene(QPointF(crosshair->width() * 0.75, crosshair->height() * 0.5));
    QTest::mouseMove(m_window, at.toPoint());
    QTest::mouseClick(m_window, Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(crosshair->property("frozen").toBool());
    EXPECT_EQ(crosshair->property("channel").toInt(), m_center->numPerRow() * 3 / 4);
    EXPECT_EQ(chart->series(DemodulationCurve::Contrast)->count(), m_center->numPerRow());
    QTest::qWait(300);
    chart->grab().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_demod_chart.png"));
    m_center->setIsDemodulatingChart(false);
    EXPECT_FALSE(m_station->mainWindow()->chart());

    // The fan view.
    m_center->setDemodulation(true);
    EXPECT_FALSE(crosshair->isVisible());
    QTest::qWait(600);
    m_window->grabWindow().save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_e2e_demod_fan.png"));

    // Passive detection: direction-of-arrival spectra over the head's ranges
    // (half to one and a half times its 37.5 kHz listening frequency, -90 to 90 degrees).
    m_cmd->passiveDetection(1);
    ASSERT_TRUE(waitFor([&] { return m_center->isDoaData(); }, 5000)) << "no direction-of-arrival frame";
    EXPECT_TRUE(waitFor([&] { return m_center->doaMaxFre() > 0; }, 2000));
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
    QTest::qWait(600);
    const QImage doa = m_window->grabWindow();
    QTest::qWait(700);
    EXPECT_NE(doa, m_window->grabWindow()) << "the waterfall runs";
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
    const std::vector<SimFrame> all = receivedFrames();
    std::vector<QByteArray> out;
    if (all.empty())
        return out;
    int last = 0;
    for (const SimFrame& f : all)
        last = std::max(last, f.connection);
    for (const SimFrame& f : all)
        if (f.connection == last && f.bytes.size() >= 4 && quint8(f.bytes[3]) != 77)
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
    QTest::qWait(1700); // the push after connecting

    QObject* root = m_station->root();
    QMetaObject::invokeMethod(root, "setSettingsOpen", Q_ARG(QVariant, true));
    root->findChild<QObject*>("settingsTabBar")->setProperty("currentIndex", 0);
    QTest::qWait(400);
    for (const auto& [rowName, typed] : {std::pair{"rangeRow", "60"}, std::pair{"brightnessRow", "25"}}) {
        QObject* row = root->findChild<QObject*>(rowName);
        ASSERT_TRUE(row) << rowName;
        auto* field = qobject_cast<QQuickItem*>(row->property("field").value<QObject*>());
        field->forceActiveFocus();
        field->setProperty("text", QString::fromLatin1(typed));
        click(qobject_cast<QQuickItem*>(row->property("setButton").value<QObject*>()));
    }
    QMetaObject::invokeMethod(root->findChild<QObject*>("gammaSlider"), "send", Q_ARG(QVariant, 1.3));
    QTest::qWait(1200); // a range beyond the work cycle goes 500 ms after the automatic cycle

    auto isRange60 = [](const QByteArray& f) { return floatAt(f, 4) == 60.0f; };
    auto isBrightness25 = [](const QByteArray& f) { return f.size() == 5 && quint8(f[4]) == 25; };
    auto isGamma13 = [](const QByteArray& f) { return qFuzzyCompare(floatAt(f, 4), 1.3f); };
    std::vector<QByteArray> frames = framesOfLastConnection();
    EXPECT_TRUE(hasFrame(frames, 9, isRange60));
    EXPECT_TRUE(hasFrame(frames, 24, isBrightness25));
    EXPECT_TRUE(hasFrame(frames, 38, isGamma13));
    EXPECT_DOUBLE_EQ(m_ini->curDist(), 60.0);
    EXPECT_EQ(m_ini->brightness(), 25);
    EXPECT_NEAR(m_ini->gamma(), 1.3, 1e-9);

    // A new start in the same folder: the kept values are pushed once connected.
    startStation();
    EXPECT_DOUBLE_EQ(m_ini->curDist(), 60.0);
    ASSERT_TRUE(connectTo(headIp));
    QTest::qWait(1700);
    frames = framesOfLastConnection();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(quint8(frames[0][3]), 28) << "the clock first";
    EXPECT_TRUE(quint8(frames[1][3]) == 38 && isGamma13(frames[1])) << frames[1].toHex().constData();
    EXPECT_TRUE(quint8(frames[2][3]) == 24 && isBrightness25(frames[2])) << frames[2].toHex().constData();
    EXPECT_TRUE(hasFrame(frames, 9, isRange60));
    m_window->close();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Station::prepareApplication();
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return RUN_ALL_TESTS();
}
