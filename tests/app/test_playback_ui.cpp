// The record and playback buttons of the toolbar, the playback bar and the
// main screen's playback reactions, on the whole main screen loaded from the
// resources (no worker: the test watches the state model's requests).
#include "MainScreenHarness.h"

#include <QSignalSpy>

namespace {

class PlaybackUiTest : public MainScreenHarness
{
protected:
    void clickImage(int times) { ASSERT_TRUE(clickPicture(QPoint(500, 400), times)); }
};

} // namespace

TEST_F(PlaybackUiTest, RecordButtonIsOfferedWhileConnectedOrPlayingAndStopsWhenThatEnds)
{
    QQuickItem* button = item("recordButton");
    QSignalSpy save(m_center, &InformationCenter::sigSaveFile);
    QSignalSpy stop(m_center, &InformationCenter::sigStopSaveFile);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->property("tipText").toString(), "保存");

    m_center->f_setConnectStatusConnected();
    EXPECT_TRUE(button->isEnabled());
    // The save dialog opens; nothing is sent before a name is chosen.
    click(button);
    QObject* dialog = m_root->findChild<QObject*>("recordDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), "选择文件夹");
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_TRUE(save.isEmpty());
    // The name from the dialog, as a URL; ".DB" added on Linux unless present in any case.
    struct Case { const char* chosen; const char* sent; };
    for (const Case& c : {Case{"file:///data/survey", "file:///data/survey.DB"},
                          Case{"file:///data/survey.DB", "file:///data/survey.DB"},
                          Case{"file:///data/survey.db", "file:///data/survey.db"},
                          Case{"file:///data/survey.Db", "file:///data/survey.Db"},
                          Case{"file:///data/a.DB.bak", "file:///data/a.DB.bak.DB"}}) {
        call(button, "startRecording", QUrl(c.chosen));
        ASSERT_FALSE(save.isEmpty());
        EXPECT_EQ(save.takeLast().at(0).toString(), c.sent);
    }

    m_center->setIsSavingFile(true); // the recorder reports the open file
    EXPECT_EQ(button->property("tipText").toString(), "停止");
    click(button);
    EXPECT_EQ(stop.count(), 1);

    // The connection is lost while recording: the recording stops.
    m_center->f_setConnectStatusNone();
    EXPECT_EQ(stop.count(), 2);
    EXPECT_TRUE(button->isEnabled()); // until the recorder has closed its file
    m_center->setIsSavingFile(false);
    EXPECT_FALSE(button->isEnabled());

    // Playing back offers it too; the end of the playback ends the recording.
    m_center->setIsReadingFile(true);
    EXPECT_TRUE(button->isEnabled());
    m_center->setIsSavingFile(true);
    m_center->setIsReadingFile(false);
    EXPECT_EQ(stop.count(), 3);
}

TEST_F(PlaybackUiTest, PlaybackButtonStopsWhenTheSonarIsStarted)
{
    QQuickItem* button = item("playbackButton");
    QSignalSpy read(m_center, &InformationCenter::sigReadFile);
    QSignalSpy stop(m_center, &InformationCenter::sigStopReadFile);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->property("tipText").toString(), "回放");
    click(button);
    QObject* dialog = m_root->findChild<QObject*>("playbackDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("visible").toBool());
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_TRUE(read.isEmpty());

    call(button, "openFile", QUrl("file:///data/survey.DB"));
    ASSERT_EQ(read.count(), 1);
    EXPECT_EQ(read.at(0).at(0).toString(), "file:///data/survey.DB");

    m_center->setIsReadingFile(true);
    EXPECT_EQ(button->property("tipText").toString(), "停止回放");
    click(button);
    EXPECT_EQ(stop.count(), 1);

    m_center->f_setConnectStatusConnected();
    click(item("startButton"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(stop.count(), 2);
}

TEST_F(PlaybackUiTest, BarFollowsThePlaybackAndTheClicksOnTheImage)
{
    QQuickItem* bar = item("playbackBar");
    QQuickItem* slider = item("playbackSlider");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_DOUBLE_EQ(bar->height(), 72.0);

    m_center->setIsReadingFile(true);
    EXPECT_TRUE(bar->isVisible());
    emit m_center->sigTotalFrame("41");
    emit m_center->sigCurFrame("17");
    EXPECT_DOUBLE_EQ(slider->property("to").toDouble(), 41.0);
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 17.0);
    EXPECT_EQ(item("frameBubbleText")->property("text").toString(), "17");

    QSignalSpy pause(m_center, &InformationCenter::sigPause);
    clickImage(1);
    EXPECT_FALSE(bar->isVisible());
    clickImage(1);
    EXPECT_TRUE(bar->isVisible());
    clickImage(2);
    ASSERT_EQ(pause.count(), 1);
    EXPECT_TRUE(pause.at(0).at(0).toBool());
    clickImage(2);
    ASSERT_EQ(pause.count(), 2);
    EXPECT_FALSE(pause.at(1).at(0).toBool());
    EXPECT_TRUE(bar->isVisible());

    // Clicks on the bar itself do not reach the image: with one click on the
    // image after it, the image sees a single click, which hides the bar.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, bar->mapToScene(QPointF(5, bar->height() - 5)).toPoint());
    clickImage(1);
    EXPECT_EQ(pause.count(), 2);
    EXPECT_FALSE(bar->isVisible());

    m_center->setIsReadingFile(false);
    EXPECT_FALSE(bar->isVisible());
    // Hidden by a click during one playback, shown again by the next.
    m_center->setIsReadingFile(true);
    EXPECT_TRUE(bar->isVisible());
    clickImage(1);
    m_center->setIsReadingFile(false);
    m_center->setIsReadingFile(true);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(PlaybackUiTest, BarButtonsPauseStepAndChangeTheSpeed)
{
    m_center->setIsReadingFile(true);
    emit m_center->sigTotalFrame("9");
    emit m_center->sigCurFrame("4");
    QSignalSpy pause(m_center, &InformationCenter::sigPause);
    QSignalSpy go(m_center, &InformationCenter::sigGotoFrame);
    QSignalSpy rate(m_center, &InformationCenter::sigReadFileRate);
    QQuickItem* previous = item("previousFrameButton");
    QQuickItem* next = item("nextFrameButton");
    QQuickItem* play = item("playButton");
    QQuickItem* pauseButton = item("pauseButton");
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(play->isVisible());

    click(pauseButton);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(play->isVisible());
    EXPECT_FALSE(pauseButton->isVisible());
    click(next);
    ASSERT_EQ(go.count(), 1);
    EXPECT_EQ(go.at(0).at(0).toInt(), 5);
    emit m_center->sigCurFrame("5");
    click(previous);
    click(previous);
    EXPECT_EQ(go.at(1).at(0).toInt(), 4);
    EXPECT_EQ(go.at(2).at(0).toInt(), 4); // the slider follows sigCurFrame, not the request
    EXPECT_EQ(pause.count(), 4);
    for (const auto& args : pause)
        EXPECT_TRUE(args.at(0).toBool());

    click(play);
    EXPECT_FALSE(pause.last().at(0).toBool());
    EXPECT_FALSE(previous->isEnabled());

    // Dragging the slider pauses and asks for the frame under the handle.
    QQuickItem* slider = item("playbackSlider");
    const QPointF end = slider->mapToScene(QPointF(slider->width() - 4, slider->height() / 2));
    const QPointF middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
    QTest::mousePress(m_window, Qt::LeftButton, {}, middle.toPoint());
    QTest::mouseMove(m_window, end.toPoint());
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, end.toPoint());
    EXPECT_TRUE(pause.last().at(0).toBool());
    EXPECT_EQ(go.last().at(0).toInt(), 9);
    EXPECT_TRUE(play->isVisible());

    QQuickItem* speed = item("speedButton");
    for (double expected : {2.0, 4.0, 0.25, 0.5, 1.0, 2.0}) {
        click(speed);
        EXPECT_DOUBLE_EQ(rate.takeLast().at(0).toDouble(), expected);
    }
    EXPECT_EQ(item("speedLabel")->property("text").toString(), "2×");
}
