// The MP4 codec row of the display settings on its own: what it offers on
// this machine once asked, the operator's choice reaching the state model and
// kept for the next start, and a picture of the row.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "InformationCenter.h"
#include "VideoFileWriter.h"
#include "Wait.h"

namespace {

class Mp4CodecRowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle("Fusion");
        QCoreApplication::setOrganizationName("nothing");
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("native"));
        m_window.resize(480, 60);
    }

    // A row as the display tab makes it, showing in the window.
    std::unique_ptr<QQuickItem> makeRow(InformationCenter& center)
    {
        QQmlComponent component(&m_engine, QUrl("qrc:/qmlsource/Settings/Mp4CodecRow.qml"));
        QObject* made = component.createWithInitialProperties(
            {{"center", QVariant::fromValue<QObject*>(&center)}, {"width", 480}});
        EXPECT_TRUE(made) << component.errorString().toStdString();
        std::unique_ptr<QQuickItem> row(qobject_cast<QQuickItem*>(made));
        if (row)
            row->setParentItem(m_window.contentItem());
        return row;
    }

    static QObject* box(QQuickItem* row) { return row->property("box").value<QObject*>(); }

    QTemporaryDir m_dir;
    QQmlEngine m_engine;
    QQuickWindow m_window;
};

} // namespace

TEST_F(Mp4CodecRowTest, ChoiceReachesTheStateModelAndIsKept)
{
    InformationCenter center;
    std::unique_ptr<QQuickItem> row = makeRow(center);
    ASSERT_TRUE(row);
    // Asked when the settings are first opened, answered off the interface thread.
    QSignalSpy answered(&center, &InformationCenter::h264AvailableChanged);
    center.probeH264();
    ASSERT_TRUE(answered.wait(kWaitMs));
    const bool h264 = VideoFileWriter::isAvailable(VideoFileWriter::Codec::H264);
    EXPECT_EQ(center.h264Available(), h264);
    EXPECT_EQ(box(row.get())->property("model").toStringList(),
              QStringList({"MPEG-4 (mp4v)", h264 ? "H.264 (avc1)" : "H.264（不可用）"}));
    EXPECT_EQ(center.mp4Codec(), 0) << "MPEG-4 part 2 until the operator chooses";

    // The operator picks H.264: the state model takes it; without an encoder a tip says so.
    QSignalSpy tips(&center, &InformationCenter::sigTipsCMD);
    QMetaObject::invokeMethod(box(row.get()), "activated", Q_ARG(int, 1));
    EXPECT_EQ(center.mp4Codec(), 1);
    EXPECT_EQ(tips.count(), h264 ? 0 : 1);

    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, kWaitMs));
    const QString artefacts = QStringLiteral(ORV_TEST_ARTIFACTS);
    QDir().mkpath(artefacts);
    EXPECT_TRUE(m_window.grabWindow().save(artefacts + "/mp4_codec_row.png"));
    row.reset();

    // The next start shows the choice and hands it to the state model.
    InformationCenter next;
    std::unique_ptr<QQuickItem> again = makeRow(next);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->property("chosenIndex").toInt(), 1);
    EXPECT_EQ(next.mp4Codec(), 1);
}
