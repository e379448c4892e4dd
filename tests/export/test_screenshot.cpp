// Screenshots: the window (timestamped and named), the frame image alone and
// with its scale, and the toolbar button with its menu.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ExportSupport.h"
#include "ScreenShot.h"
#include "Wait.h"

using namespace exporttest;

namespace {

QString artifact(const QString& name)
{
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return QStringLiteral(ORV_TEST_ARTIFACTS "/") + name;
}

// Each test works in an empty folder of its own, where "./OrvShot" goes.
class ScreenShotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_oldDir); }

    static QStringList shots() { return QDir(QStringLiteral("OrvShot")).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    QString m_oldDir;
};

// A type 0 fan frame through the pipeline, so that the worker has a current image.
void showBeamFrame(PipelineFixture& f)
{
    const QByteArray records = beamFrame(9, 64, 100);
    for (int i = 0; i < records.size() / kRecord; ++i)
        f.ring.push(reinterpret_cast<const uint8_t*>(records.constData()) + i * kRecord, kRecord);
    while (f.ring.displayHasData())
        f.proc.fTakePacket();
    ASSERT_EQ(f.shown, QList<uint32_t>{9});
}

} // namespace

TEST_F(ScreenShotTest, WindowShotsGoToOrvShot)
{
    QQuickWindow window;
    window.setColor(Qt::darkCyan);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));
    ASSERT_FALSE(QDir("OrvShot").exists());

    ScreenShot shot;
    const QString path = shot.shotScreen(&window);
    EXPECT_TRUE(QRegularExpression(R"(^\./OrvShot/OrvShot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3}\.PNG$)")
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.startsWith("\x89PNG")) << "PNG whatever the suffix";
    const QImage saved = QImage::fromData(bytes);
    EXPECT_EQ(saved.size(), window.size() * window.devicePixelRatio());
    // The tip gives the whole path.
    EXPECT_EQ(shot.tipFor(path), "截图：" + QFileInfo(path).absoluteFilePath());
}

TEST_F(ScreenShotTest, NamedShotsNeverOverwrite)
{
    QQuickWindow window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kWaitMs));
    QDir().mkpath("OrvShot");
    writeFile("OrvShot/sonar1_0.png", "first");
    writeFile("OrvShot/sonar1_1.png", "second");

    LogCapture log;
    ScreenShot shot;
    EXPECT_EQ(shot.shotScreenWithName(&window, "sonar1"), "./OrvShot/sonar1_2.png");
    EXPECT_EQ(log.count("文件已存在，+1"), 2);
    EXPECT_TRUE(log.contains("截图: ./OrvShot/sonar1_2.png"));
    EXPECT_EQ(readAll("OrvShot/sonar1_0.png"), "first");
    EXPECT_EQ(readAll("OrvShot/sonar1_1.png"), "second");
    EXPECT_FALSE(QImage("OrvShot/sonar1_2.png").isNull());
}

// The image alone in display orientation, and the grid shot with the area
// outside the fan in the background colour and the scale drawn for the
// picture's own size; each path is shown as a tip.
TEST_F(ScreenShotTest, FrameShots)
{
    PipelineFixture f;
    QStringList tips;
    QObject::connect(&f.info, &InformationCenter::sigTipsCMD, [&](const QString& t) { tips << t; });
    showBeamFrame(f);
    const QImage current = f.proc.currentImage();

    emit f.info.sigScreenShotOnlySonar();
    EXPECT_TRUE(shots().isEmpty()) << "taken on the event loop, not inside the request";
    QCoreApplication::processEvents();
    ASSERT_EQ(shots().size(), 1);
    const QImage sonar("OrvShot/" + shots()[0]);
    EXPECT_EQ(sonar.convertToFormat(QImage::Format_RGB32),
              current.mirrored(false, true).convertToFormat(QImage::Format_RGB32));
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips[0], "截图：" + QDir::current().absoluteFilePath("OrvShot/" + shots()[0]));

    // The name has the millisecond: the next shot comes in a later one.
    const qint64 firstShotBy = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() > firstShotBy; }));
    emit f.info.sigScreenShotGrid();
    QCoreApplication::processEvents();
    ASSERT_EQ(shots().size(), 2);
    const QString gridPath = "OrvShot/" + shots()[1];
    const QImage grid(gridPath);
    QFile::copy(gridPath, artifact("screenshot_grid.png"));
    // The scale is fitted into the picture's own size (to the pixel).
    ASSERT_NEAR(grid.width(), current.width(), 1);
    ASSERT_NEAR(grid.height(), current.height(), 1);
    const QColor background(0x00, 0x1d, 0x41);
    EXPECT_EQ(grid.pixelColor(1, 1), background);
    EXPECT_EQ(grid.pixelColor(grid.width() - 2, 1), background);
    // Inside the fan, half-way up its axis: the frame's pixels, not the background.
    EXPECT_NE(grid.pixelColor(grid.width() / 2, grid.height() / 2), background);
    EXPECT_EQ(tips.size(), 2);
}

// The toolbar button opens its menu; "图像" and "网格" ask the worker for its
// screenshots, "窗口" saves the window and shows the path.
TEST_F(ScreenShotTest, ToolbarMenu)
{
    QQuickStyle::setStyle("Fusion");
    qmlRegisterType<ScreenShot>("ScreenShot.module", 1, 0, "ScreenShot");
    InformationCenter center;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("testCenter", &center);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "import \"ToolBar\"\n"
                      "Window {\n"
                      "    width: 360; height: 240; visible: true; color: \"#001d41\"\n"
                      "    ScreenShotButton { objectName: \"tool\"; x: 10; y: 5; width: 58; height: 58;"
                      " center: testCenter }\n"
                      "}\n",
                      QUrl("qrc:/qmlsource/ToolBarTest.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    QQuickItem* tool = root->findChild<QQuickItem*>("tool");
    ASSERT_TRUE(tool);

    QSignalSpy image(&center, &InformationCenter::sigScreenShotOnlySonar);
    QSignalSpy grid(&center, &InformationCenter::sigScreenShotGrid);
    QSignalSpy tips(&center, &InformationCenter::sigTipsCMD);
    // Entry i of the menu, which opens below the button.
    auto entry = [](int i) { return QPoint(10 + 30, 5 + 58 + 4 + 34 * i + 17); };
    auto openMenu = [&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10 + 29, 5 + 29));
        return waitUntil([&] { return tool->property("menuOpen").toBool(); });
    };

    ASSERT_TRUE(openMenu());
    window->grabWindow().save(artifact("toolbar_screenshot_menu.png"));
    QTest::mouseClick(window, Qt::LeftButton, {}, entry(1));
    EXPECT_EQ(image.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return !tool->property("menuOpen").toBool(); }));

    ASSERT_TRUE(openMenu());
    QTest::mouseClick(window, Qt::LeftButton, {}, entry(2));
    EXPECT_EQ(grid.count(), 1);

    ASSERT_TRUE(openMenu());
    QTest::mouseClick(window, Qt::LeftButton, {}, entry(0));
    ASSERT_EQ(shots().size(), 1);
    ASSERT_EQ(tips.count(), 1);
    EXPECT_EQ(tips[0][0].toString(), "截图：" + QDir::current().absoluteFilePath("OrvShot/" + shots()[0]));
    EXPECT_EQ(image.count(), 1);
}
