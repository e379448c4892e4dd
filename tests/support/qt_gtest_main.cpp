#include <QGuiApplication>

#include <gtest/gtest.h>

// Tests share one GUI application object (offscreen unless the test sets a
// display), so that signals, timers, fonts and images work as in the station.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
