#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include "TestMain.h"

// Tests share one application object (offscreen unless the test sets a
// display), so that signals, timers, fonts and images work as in the station.
// A widgets application, as the station's: code built with the widgets
// module (Qt Test's mouse helpers among it) takes qApp for one.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (const TestMain::Hook& hook : TestMain::hooks()) {
        if (const int status = hook(argc, argv))
            return status;
    }
    QApplication app(argc, argv);
    QDir().mkpath(QStringLiteral(ORV_TEST_ARTIFACTS));
    return RUN_ALL_TESTS();
}
