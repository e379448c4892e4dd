// The recorder and the playback as the station wires them to its state
// model: the model's requests reach them, their reports reach the model.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "FileRead.h"
#include "FileSave.h"
#include "InformationCenter.h"
#include "MainWindow.h"
#include "PacketRing.h"
#include "RecordingSupport.h"

using namespace rectest;

namespace {
// Each emission's first argument as a string, in emission order.
QStringList firstArguments(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out << args.at(0).toString();
    return out;
}
} // namespace

TEST(RecordingWiring, ModelRequestsReachThePlayerAndItsReportsTheModel)
{
    QTemporaryDir dir;
    PacketRing ring;
    InformationCenter center;
    FileRead player(&ring);
    MainWindow::wirePlayer(player, center);
    QSignalSpy total(&center, &InformationCenter::sigTotalFrame);
    QSignalSpy cur(&center, &InformationCenter::sigCurFrame);
    QSignalSpy tips(&center, &InformationCenter::sigTipsCMD);

    // A rate of 4 becomes a speed factor of 1/4.
    emit center.sigReadFileRate(4);
    EXPECT_FLOAT_EQ(player.speedFactor(), 0.25f);
    // Pausing before the file opens, so the player sends only the first frame.
    emit center.sigPause(true);
    EXPECT_TRUE(player.isPaused());

    const QString path = dir.filePath("wired.DB");
    writeFile(path, recording(5, 2));
    emit center.sigReadFile(QUrl::fromLocalFile(path).toString());
    EXPECT_TRUE(center.isReadingFile());
    // Five frames are numbered 0 to 4, so the total reports the last index, 4, and the first
    // current frame is 0.
    ASSERT_TRUE(waitUntil([&] { return total.count() == 1 && cur.count() == 1; })) << "paused: the first frame only";
    EXPECT_EQ(total.at(0).at(0).toString(), "4");
    // A jump while paused still delivers the requested frame, so the current frame becomes 3.
    emit center.sigGotoFrame(3);
    ASSERT_TRUE(waitUntil([&] { return cur.count() == 2; }));
    EXPECT_EQ(firstArguments(cur), QStringList({"0", "3"}));

    emit center.sigStopReadFile();
    EXPECT_FALSE(center.isReadingFile());
    // Starting playback gives a tip naming the file, and stopping gives an end tip.
    EXPECT_EQ(firstArguments(tips), QStringList({"回放数据：" + path, "结束回放"}));
}

TEST(RecordingWiring, ModelRequestsReachTheRecorderAndItsReportsTheModel)
{
    QTemporaryDir dir;
    PacketRing ring;
    InformationCenter center;
    FileSave recorder(&ring);
    MainWindow::wireRecorder(recorder, center);
    QSignalSpy tips(&center, &InformationCenter::sigTipsCMD);
    QSignalSpy dialogs(&center, &InformationCenter::sigTipsDialog);

    const QString path = dir.filePath("wired.DB");
    // A stale count, to show that starting a new recording resets it to 0.
    center.setSavedBytes(5);
    emit center.sigSaveFile(QUrl::fromLocalFile(path).toString());
    EXPECT_TRUE(center.isSavingFile());
    EXPECT_EQ(center.savedBytes(), 0);
    // Three one-packet frames with serials 1 to 3, pushed into the ring that the recorder reads.
    for (int f = 1; f <= 3; ++f) {
        const QByteArray d = datagram(uint32_t(f), 0, 1);
        ring.push(reinterpret_cast<const uint8_t*>(d.constData()), std::size_t(d.size()));
    }
    // From the recorder's thread, queued to the model's.
    ASSERT_TRUE(waitUntil([&] { return center.savedBytes() > 0; }));
    emit center.sigStopSaveFile();
    EXPECT_FALSE(center.isSavingFile());
    // Once stop returns, the count covers all three packets.
    EXPECT_EQ(center.savedBytes(), double(3 * kPacket));
    EXPECT_EQ(firstArguments(tips), QStringList({"保存数据：" + path, "保存数据完成：" + path}));

    // A failure reaches the model's tip and dialog.
    emit center.sigSaveFile(dir.filePath("no/such/folder/x.DB"));
    // The folder does not exist, so saving never starts; the failure appears as an error dialog
    // and a failure tip.
    EXPECT_FALSE(center.isSavingFile());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.at(0).at(0).toString(), QStringLiteral("错误"));
    EXPECT_TRUE(firstArguments(tips).last().startsWith(QStringLiteral("保存数据失败：")));
}
