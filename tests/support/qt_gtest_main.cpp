#include <QApplication>

#include <gtest/gtest.h>

// Tests share one application object (offscreen unless the test sets a
// display), so that signals, timers, fonts and images work as in the station.
// A widgets application, as the station's: code built with the widgets
// module (Qt Test's mouse helpers among it) takes qApp for one.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
