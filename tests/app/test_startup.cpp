#include <QApplication>
#include <QObject>

#include <gtest/gtest.h>

#include "CmdDialog.h"
#include "IniInfo.h"
#include "InformationCenter.h"
#include "MainWindow.h"
#include "ShowImage.h"

// A main screen that lacks one of the objects the wiring needs is refused
// with a message that names it, instead of failing later.
TEST(Startup, MissingScreenObjectsAreNamed)
{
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
        EXPECT_EQ(MainWindow::findScreenObjects(&root, &error), c.missing.isEmpty());
        if (!c.missing.isEmpty()) {
            EXPECT_TRUE(error.contains(c.missing)) << error.toStdString();
        }
    }
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
