/*
 * Tests the startup wiring without the executable. It checks which named screen objects
 * MainWindow::findScreenObjects requires, that a MainWindow built on a root holding them carries
 * the state model's export and screenshot requests to working code, and how
 * Station::chooseRenderer picks the Qt Quick graphics API. The objects are found by object name
 * under a plain QObject root, so each test builds that root itself. The renderer test saves and
 * restores the process environment and the global graphics API, because both outlive the test.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "LogCapture.h"
#include "MainWindow.h"
#include "ShowImage.h"
#include "Station.h"
#include "Wait.h"

// A main screen that lacks one of the objects the wiring needs is refused
// with a message that names it, instead of failing later.
TEST(Startup, MissingScreenObjectsAreNamed)
{
    // Each flag says whether that object is placed under the root. missing is the text the error
    // must contain, with several names joined in the order shown, and is empty when the lookup
    // must succeed.
    struct Case { bool center, display, cmd, ini; QString missing; };
    const Case cases[] = {
        {true, true, true, true, {}},
        {false, true, true, true, "c_cppInformationCenter"},
        {true, false, true, true, "c_cppShowImage"},
        {true, true, false, true, "c_cppCmdDialog"},
        {true, true, true, false, "c_cppIniInfo"},
        {false, false, false, false, "c_cppInformationCenter, c_cppShowImage, c_cppCmdDialog, c_cppIniInfo"},
    };
    for (const Case& c : cases) {
        // A fresh root for each case; the objects are its children and are deleted with it at the
        // end of the iteration.
        QObject root;
        if (c.center)
            (new InformationCenter(&root))->setObjectName("c_cppInformationCenter");
        if (c.display) {
            auto* display = new ShowImage;
            display->setParent(&root);
            display->setObjectName("c_cppShowImage");
        }
        if (c.cmd)
            (new CmdDialog(&root))->setObjectName("c_cppCmdDialog");
        if (c.ini)
            (new IniInfo(&root))->setObjectName("c_cppIniInfo");
        QString error;
        // The return value alone signals success; the error text is checked only when a name is
        // expected to be missing.
        EXPECT_EQ(MainWindow::findScreenObjects(&root, &error), c.missing.isEmpty());
        if (!c.missing.isEmpty()) {
            EXPECT_TRUE(error.contains(c.missing)) << error.toStdString();
        }
    }
}

// The exports are wired: the model's requests reach the EVD exporter, whose
// progress comes back through the model, and the frame worker's screenshots.
TEST(Startup, ExportRequestsReachTheWorkers)
{
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    // The OrvShot screenshot folder is looked up relative to the working directory, so the test
    // runs inside a temporary one.
    QDir::setCurrent(dir.path());
    QObject root;
    auto* center = new InformationCenter(&root);
    center->setObjectName("c_cppInformationCenter");
    auto* display = new ShowImage;
    display->setParent(&root);
    display->setObjectName("c_cppShowImage");
    (new CmdDialog(&root))->setObjectName("c_cppCmdDialog");
    (new IniInfo(&root))->setObjectName("c_cppIniInfo");
    {
        // Built inside a block so that the window is destroyed before the working directory is
        // restored.
        MainWindow window(&root);
        QList<double> progress;
        QObject::connect(center, &InformationCenter::sigEvdTransformProcess, [&](double v) { progress << v; });
        // An empty recording is enough for the conversion to report 1.0 and to write empty.evd
        // beside it.
        QFile recording(dir.filePath("empty.DB"));
        ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
        recording.close();
        // The request carries a list of file URLs, not local paths.
        emit center->sigDBToEvd({QUrl::fromLocalFile(dir.filePath("empty.DB")).toString()});
        emit center->sigScreenShotGrid();
        // Until the conversion's final report (1 done, negative failed) and the screenshot.
        waitUntil([&] {
            return !progress.isEmpty() && (progress.last() >= 1.0 || progress.last() < 0) && !QDir("OrvShot").isEmpty();
        });
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_DOUBLE_EQ(progress.last(), 1.0);
        EXPECT_TRUE(QFile::exists(dir.filePath("empty.evd")));
        EXPECT_EQ(QDir("OrvShot").entryList(QDir::Files).size(), 1);
    }
    QDir::setCurrent(oldDir);
}

// The renderer is chosen before any window and said once; a choice made in
// the environment is kept, otherwise the software adaptation is taken only
// where OpenGL is a software rasteriser.
TEST(Startup, RendererChoiceKeepsTheEnvironmentsChoice)
{
    // Both variables are cleared for the test and restored at the end; a null QByteArray marks one
    // that was unset before.
    const char* variables[] = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"};
    QByteArray saved[2];
    for (int i = 0; i < 2; ++i) {
        saved[i] = qgetenv(variables[i]);
        qunsetenv(variables[i]);
    }
    // The graphics API before any choice, compared after each call and restored at the end.
    const QSGRendererInterface::GraphicsApi initial = QQuickWindow::graphicsApi();
    struct Case { const char* variable; const char* value; };
    // With either variable set, exactly one renderer line is logged, it says the environment's
    // choice was kept, and the graphics API is left unchanged.
    for (const Case& c : {Case{"QT_QUICK_BACKEND", "software"}, Case{"QSG_RHI_BACKEND", "opengl"}}) {
        SCOPED_TRACE(c.variable);
        qputenv(c.variable, c.value);
        LogCapture log("orv.interface");
        Station::chooseRenderer();
        qunsetenv(c.variable);
        EXPECT_EQ(log.count(QStringLiteral("renderer:")), 1);
        EXPECT_EQ(log.count(QStringLiteral("renderer: as the environment chose")), 1);
        EXPECT_EQ(QQuickWindow::graphicsApi(), initial);
    }
    {
        LogCapture log("orv.interface");
        Station::chooseRenderer();
        const QStringList lines = log.lines();
        ASSERT_EQ(log.count(QStringLiteral("renderer:")), 1) << lines.join('\n').toStdString();
        // Without the variables, the line mentions the software adaptation exactly when it names a
        // software rasteriser, and only then does the API become Software, unless it already was.
        const bool software = lines.first().contains(QStringLiteral("software adaptation"));
        EXPECT_EQ(software, lines.first().contains(QRegularExpression(QStringLiteral("llvmpipe|softpipe|swrast"))));
        EXPECT_EQ(QQuickWindow::graphicsApi() == QSGRendererInterface::Software, software || initial == QSGRendererInterface::Software);
    }
    QQuickWindow::setGraphicsApi(initial);
    for (int i = 0; i < 2; ++i) {
        if (!saved[i].isNull())
            qputenv(variables[i], saved[i]);
    }
}
