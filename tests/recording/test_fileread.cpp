// Playback: the frames it pushes into the ring, its reports, go-to, pause,
// speed and pacing figures.
#include <gtest/gtest.h>

#include <limits>

#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include "FileRead.h"
#include "PacketRing.h"
#include "RecordingSupport.h"

using namespace rectest;

namespace {

class FileReadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString p = m_dir.filePath(name);
        writeFile(p, bytes);
        return p;
    }

    QStringList curFrames() const
    {
        QStringList out;
        for (const auto& args : m_cur)
            out << args.at(0).toString();
        return out;
    }

    QStringList tips() const
    {
        QStringList out;
        for (const auto& args : m_tips)
            out << args.at(0).toString();
        return out;
    }

    // Everything pushed into the ring since the last call.
    QByteArray taken()
    {
        QByteArray out;
        QByteArray slot(int(kPacket), '\0');
        while (m_ring.displayHasData()) {
            m_ring.displayTake(reinterpret_cast<uint8_t*>(slot.data()));
            out += slot;
        }
        return out;
    }

    // Keeps what the player reports, as the state model would receive it:
    // the reports from the player's thread arrive queued, in the test's thread.
    void watch(FileRead& player)
    {
        QObject::connect(&player, &FileRead::readingChanged, &m_shown, [this](bool on) { m_reading = on; });
        QObject::connect(&player, &FileRead::totalFrame, &m_shown, [this](const QString& t) { m_total.append({t}); });
        QObject::connect(&player, &FileRead::curFrame, &m_shown, [this](const QString& c) { m_cur.append({c}); });
        QObject::connect(&player, &FileRead::tip, &m_shown, [this](const QString& text) { m_tips.append({text}); });
    }

    QTemporaryDir m_dir;
    PacketRing m_ring;
    QObject m_shown;
    bool m_reading = false;
    QList<QVariantList> m_total;
    QList<QVariantList> m_cur;
    QList<QVariantList> m_tips;
};

QByteArray frameBytes(const QByteArray& recording, int frame, int packetsPerFrame)
{
    return recording.mid(frame * packetsPerFrame * int(kPacket), packetsPerFrame * int(kPacket));
}

} // namespace

TEST(FileReadPacing, FiguresFromTheWorkCycleAndTheRate)
{
    struct Case { float workCycle; double rate; float frameRate; int delayMs; };
    const Case cases[] = {
        {0.1f, 1, 10, 100}, {0.1f, 2, 10, 50}, {0.1f, 4, 10, 25}, {0.1f, 0.25, 10, 400}, {0.1f, 0.5, 10, 200},
        {0.04f, 1, 20, 50}, // shorter than 50 ms: 20 frames a second at most
        {0.0f, 1, 1, 1000}, {-1.0f, 4, 1, 250}, // no work cycle: one frame a second
        {std::numeric_limits<float>::infinity(), 1, 1, 1000}, {std::numeric_limits<float>::quiet_NaN(), 1, 1, 1000},
        {0.05f, 4, 20, 12},
        // Work cycles over a second play as slowly as they were recorded.
        {2.0f, 1, 0.5f, 2000}, {10.0f, 4, 0.1f, 2500},
        // A nonsensical cycle waits a day at most.
        {1e30f, 1, 1e-30f, 24 * 3600 * 1000},
    };
    for (const Case& c : cases) {
        const float rate = FileRead::frameRateFor(c.workCycle);
        EXPECT_FLOAT_EQ(rate, c.frameRate) << c.workCycle;
        const float speedFactor = float(1.0 / c.rate);
        EXPECT_EQ(FileRead::frameDelayMs(rate, speedFactor), c.delayMs) << c.workCycle << " x" << c.rate;
    }
    EXPECT_EQ(FileRead::frameDelay(20, 0.25f).count(), 12500);
    EXPECT_EQ(FileRead::frameDelay(1e-30f, 1).count(), int64_t(24) * 3600 * 1000000);
}

TEST_F(FileReadTest, SpeedPauseAndRequests)
{
    FileRead player(&m_ring);
    watch(player);
    EXPECT_FLOAT_EQ(player.speedFactor(), 1.0f);
    player.setRate(4);
    EXPECT_FLOAT_EQ(player.speedFactor(), 0.25f);
    player.setRate(0.25);
    EXPECT_FLOAT_EQ(player.speedFactor(), 4.0f);
    player.setRate(0); // ignored
    EXPECT_FLOAT_EQ(player.speedFactor(), 4.0f);
    player.setPaused(true);
    EXPECT_TRUE(player.isPaused());
    player.setPaused(false);
    EXPECT_FALSE(player.isPaused());
}

// Edge cases of playback.
TEST_F(FileReadTest, EdgeCases)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString total;
        int packetsPerFrame;
        int frames;
    };
    const QByteArray three = recording(3, 4, 1, 0.05f);
    const Case cases[] = {
        {"3 frames of 4 packets", three, "2", 4, 3},
        {"first frame with serial 0 is played", recording(3, 2, 0, 0.05f), "2", 2, 3},
        {"trailing partial packet left out", three + QByteArray(2000, '\7'), "2", 4, 3},
        {"empty file", QByteArray(), "0", 0, 0},
        {"no whole packet", QByteArray(5799, '\1'), "0", 0, 0},
    };
    for (const Case& c : cases) {
        m_total.clear();
        m_cur.clear();
        m_tips.clear();
        taken();
        FileRead player(&m_ring);
        watch(player);
        player.setRate(4); // 80 frames a second
        ASSERT_TRUE(player.openPlayback(file("edge.DB", c.bytes))) << c.name;
        EXPECT_TRUE(m_reading) << c.name;
        ASSERT_TRUE(waitUntil([&] { return m_total.count() == 1; })) << c.name;
        EXPECT_EQ(m_total.at(0).at(0).toString(), c.total) << c.name;
        if (c.frames == 0) {
            // The worker says so and then only waits for the end.
            EXPECT_TRUE(waitUntil([&] {
                return m_tips.count() >= 2 && tips().last().startsWith(QStringLiteral("回放文件中没有完整的帧"));
            })) << c.name;
            EXPECT_EQ(m_cur.count(), 0) << c.name;
            player.stopPlayback();
            EXPECT_TRUE(taken().isEmpty()) << c.name;
            continue;
        }
        // Played in order, from the start again after the last frame.
        ASSERT_TRUE(waitUntil([&] { return m_cur.count() >= 2 * c.frames; })) << c.name;
        player.stopPlayback();
        QCoreApplication::processEvents(); // reports queued before the stop
        EXPECT_FALSE(m_reading);
        EXPECT_EQ(tips().last(), QStringLiteral("结束回放"));
        const QStringList cur = curFrames();
        for (int i = 0; i < cur.size(); ++i)
            EXPECT_EQ(cur[i], QString::number(i % c.frames)) << c.name << " " << i;
        const QByteArray pushed = taken();
        ASSERT_EQ(pushed.size(), cur.size() * c.packetsPerFrame * int(kPacket)) << c.name;
        for (int i = 0; i < cur.size(); ++i)
            EXPECT_TRUE(frameBytes(pushed, i, c.packetsPerFrame) == frameBytes(c.bytes, i % c.frames, c.packetsPerFrame))
                << c.name << " " << i;
    }
}

TEST_F(FileReadTest, PausedGoToSevenThenResume)
{
    const QByteArray bytes = recording(10, 3, 1, 0.05f);
    FileRead player(&m_ring);
    watch(player);
    player.setRate(2);
    ASSERT_TRUE(player.openPlayback(file("ten.DB", bytes)));
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() >= 2; }));
    // A frame under way when the pause comes is still shown; the jump to 7 comes after it.
    player.setPaused(true);
    player.gotoFrame(7);
    ASSERT_TRUE(waitUntil([&] { return !m_cur.isEmpty() && curFrames().last() == "7"; }));
    m_cur.clear();
    taken();

    player.gotoFrame(7);
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() == 1; }));
    EXPECT_TRUE(taken() == frameBytes(bytes, 7, 3));
    // Nothing else while paused: the next jump is the next frame shown.
    player.gotoFrame(3);
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() >= 2; }));
    EXPECT_EQ(curFrames(), QStringList({"7", "3"}));
    EXPECT_TRUE(taken() == frameBytes(bytes, 3, 3));
    m_cur.clear();

    // Resumed from the frame shown last, that frame again first.
    player.setPaused(false);
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() >= 2; }));
    EXPECT_EQ(curFrames().mid(0, 2), QStringList({"3", "4"}));
    player.stopPlayback();
}

TEST_F(FileReadTest, GoToOutsideTheFileWraps)
{
    const QByteArray bytes = recording(5, 2, 1, 0.05f);
    FileRead player(&m_ring);
    watch(player);
    player.setPaused(true);
    ASSERT_TRUE(player.openPlayback(file("five.DB", bytes)));
    // Paused from the start: the first frame is shown once.
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() == 1 && player.frameCount() == 5; }));
    struct Case { int requested; const char* shown; };
    for (const Case& c : {Case{-1, "4"}, Case{5, "0"}, Case{3, "3"}, Case{4, "4"}, Case{100, "0"}}) {
        m_cur.clear();
        player.gotoFrame(c.requested);
        ASSERT_TRUE(waitUntil([&] { return m_cur.count() == 1; })) << c.requested;
        EXPECT_EQ(curFrames(), QStringList({c.shown})) << c.requested;
    }
    player.stopPlayback();
    player.setPaused(false);
}

// A frame longer than the read buffer is read and pushed in parts, whole.
TEST_F(FileReadTest, FrameLongerThanTheBuffer)
{
    const QByteArray bytes = recording(1, 5003, 1, 0.05f) + recording(1, 2, 2, 0.05f);
    FileRead player(&m_ring);
    watch(player);
    player.setPaused(true);
    ASSERT_TRUE(player.openPlayback(file("long.DB", bytes)));
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() == 1; }));
    EXPECT_EQ(m_total.at(0).at(0).toString(), "1");
    EXPECT_TRUE(taken() == frameBytes(bytes, 0, 5003));
    player.stopPlayback();
    player.setPaused(false);
}

TEST_F(FileReadTest, OpenWhilePlayingStopsTheFirstFile)
{
    FileRead player(&m_ring);
    watch(player);
    const QString first = file("a.DB", recording(3, 2, 1, 0.05f));
    const QString second = file("b.DB", recording(6, 2, 1, 0.05f));
    // From the open dialog, as a file URL.
    player.readFile(QUrl::fromLocalFile(first).toString());
    ASSERT_TRUE(waitUntil([&] { return m_cur.count() >= 1; }));
    player.readFile(QUrl::fromLocalFile(second).toString());
    ASSERT_TRUE(waitUntil([&] { return m_total.count() == 2; }));
    EXPECT_EQ(m_total.at(1).at(0).toString(), "5");
    EXPECT_TRUE(m_reading);
    const QStringList t = tips();
    EXPECT_EQ(t.mid(t.size() - 3),
              QStringList({"回放数据：" + first, "结束回放", "回放数据：" + second}));

    player.stopPlayback();
    EXPECT_FALSE(m_reading);
    EXPECT_FALSE(player.isPlaying());

    // A file that cannot be opened starts nothing.
    EXPECT_FALSE(player.openPlayback(m_dir.filePath("missing.DB")));
    EXPECT_FALSE(m_reading);
}
