// The recorder: whole frames only, padded records, rollover names, and the
// failures that end a recording with the operator told.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "FileSave.h"
#include "PacketRing.h"
#include "RecordingSupport.h"

using namespace rectest;

namespace {

struct Packet {
    uint32_t frame;
    uint16_t index;
    uint16_t count;
    std::size_t length;
};

// Packets of `frames` frames of `count` packets each, serials from `first`.
std::vector<Packet> frames(uint32_t first, int frames, uint16_t count, std::size_t length = kPacket)
{
    std::vector<Packet> out;
    for (int f = 0; f < frames; ++f)
        for (uint16_t p = 0; p < count; ++p)
            out.push_back({first + uint32_t(f), p, count, length});
    return out;
}

std::vector<Packet> operator+(std::vector<Packet> a, const std::vector<Packet>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Packet> head(std::vector<Packet> v, std::size_t n)
{
    v.resize(n);
    return v;
}

QByteArray datagramOf(const Packet& p) { return datagram(p.frame, p.index, p.count, p.length); }

QByteArray recordsOf(const std::vector<Packet>& packets)
{
    QByteArray bytes;
    for (const Packet& p : packets)
        bytes += record(datagramOf(p));
    return bytes;
}

void push(PacketRing& ring, const std::vector<Packet>& packets)
{
    for (const Packet& p : packets) {
        const QByteArray d = datagramOf(p);
        ring.push(reinterpret_cast<const uint8_t*>(d.constData()), std::size_t(d.size()));
    }
}

// Holds the next write() to one file until the test lets it go: a disk that
// stalls, while the test pushes packets into the ring.
class WriteGate
{
public:
    static WriteGate& instance()
    {
        static WriteGate gate;
        return gate;
    }
    void holdNextWriteTo(const QString& path)
    {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        std::lock_guard<std::mutex> lock(m_lock);
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_held = 0;
        m_open = false;
        m_armed = true;
    }
    // Bytes of the write being held; 0 while none is.
    std::size_t heldBytes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_held;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_armed = false;
        m_open = true;
        m_opened.notify_all();
    }
    void pass(int fd, std::size_t bytes)
    {
        if (!m_armed.load())
            return;
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            return;
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_armed.load() || st.st_dev != m_device || st.st_ino != m_inode)
            return;
        m_armed = false;
        m_held = bytes;
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    std::atomic<bool> m_armed{false};
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::size_t m_held = 0;
    bool m_open = false;
};

class FileSaveTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QStringList tips() const
    {
        QStringList out;
        for (const auto& args : m_tips)
            out << args.at(0).toString();
        return out;
    }

    // Keeps what the recorder reports as the state model would show it; the
    // size it reports from its own thread arrives queued, in the test's thread.
    void watch(FileSave& saver)
    {
        QObject::connect(&saver, &FileSave::savingChanged, &m_shown, [this](bool on) { m_saving = on; });
        QObject::connect(&saver, &FileSave::savedBytesChanged, &m_shown, [this](double bytes) { m_savedBytes = bytes; });
        QObject::connect(&saver, &FileSave::tip, &m_shown, [this](const QString& text) { m_tips.append({text}); });
        QObject::connect(&saver, &FileSave::failureDialog, &m_shown,
                         [this](const QString& title, const QString& text) { m_dialogs.append({title, text}); });
    }

    QTemporaryDir m_dir;
    PacketRing m_ring;
    QObject m_shown;
    bool m_saving = false;
    double m_savedBytes = 0;
    QList<QVariantList> m_tips;
    QList<QVariantList> m_dialogs;
};

} // namespace

// The recorder's write() calls, linked to this (--wrap=write) rather than to
// the C library's, pass the gate. Qt's own calls, inside its libraries, are
// left alone, so that ThreadSanitizer still sees its wake-ups between threads.
extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size)
{
    WriteGate::instance().pass(fd, size);
    return __real_write(fd, data, size);
}

// Edge cases of recording.
TEST_F(FileSaveTest, EdgeCases)
{
    const auto incompleteSixth = std::vector<Packet>{{6, 0, 3, kPacket}, {6, 1, 3, kPacket}};
    const auto bigFrame = frames(40, 1, 5003);
    struct Case {
        const char* name;
        std::vector<Packet> before; // in the ring before the start: not recorded
        std::vector<Packet> pushed;
        std::vector<Packet> expected;
    };
    const Case cases[] = {
        {"3-packet frames, partial last frame not written", {}, frames(1, 5, 3) + incompleteSixth, frames(1, 5, 3)},
        {"complete last frame written at the stop", {}, frames(1, 5, 3), frames(1, 5, 3)},
        {"empty recording", {}, {}, {}},
        {"short datagrams padded to 5800 bytes", {}, frames(1, 4, 2, 300) + frames(5, 1, 2, 5799),
         frames(1, 4, 2, 300) + frames(5, 1, 2, 5799)},
        {"first frame with serial 0", {}, frames(0, 3, 2), frames(0, 3, 2)},
        {"first frame lacks its leading packets", {},
         std::vector<Packet>{{9, 2, 4, kPacket}, {9, 3, 4, kPacket}} + frames(10, 2, 4) + incompleteSixth,
         std::vector<Packet>{{9, 2, 4, kPacket}, {9, 3, 4, kPacket}} + frames(10, 2, 4)},
        {"packets before the start are not recorded", frames(100, 2, 3), frames(1, 2, 3), frames(1, 2, 3)},
        {"frame longer than the buffer", {}, frames(39, 1, 2) + bigFrame + frames(41, 1, 2),
         frames(39, 1, 2) + bigFrame + frames(41, 1, 2)},
        {"incomplete long frame left out", {}, frames(39, 1, 2) + head(frames(40, 1, 5003), 5002),
         frames(39, 1, 2)},
    };
    for (const Case& c : cases) {
        const QString file = path("edge.DB");
        writeFile(file, QByteArray(3 * int(kPacket) + 17, 'o')); // overwritten
        FileSave saver(&m_ring);
        watch(saver);
        push(m_ring, c.before);
        ASSERT_TRUE(saver.startRecording(file)) << c.name;
        EXPECT_TRUE(m_saving) << c.name;
        push(m_ring, c.pushed);
        saver.stopRecording();
        EXPECT_FALSE(m_saving) << c.name;
        const QByteArray written = readAll(file);
        EXPECT_EQ(written.size(), int(c.expected.size() * kPacket)) << c.name;
        EXPECT_TRUE(written == recordsOf(c.expected)) << c.name;
        EXPECT_EQ(saver.stats().packetsWritten, c.expected.size()) << c.name;
    }
    EXPECT_EQ(m_dialogs.count(), 0);
    EXPECT_TRUE(tips().contains(QStringLiteral("保存数据：") + path("edge.DB")));
    EXPECT_EQ(tips().last(), QStringLiteral("保存数据完成：") + path("edge.DB"));
}

// The path from the save dialog is a file URL; spaces arrive percent-encoded.
TEST_F(FileSaveTest, DialogUrlIsConvertedToTheLocalPath)
{
    FileSave saver(&m_ring);
    watch(saver);
    const QString file = path("with space/survey 1.DB");
    ASSERT_TRUE(QDir().mkpath(path("with space")));
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(url.contains("%20"));
    saver.saveFile(url);
    EXPECT_TRUE(saver.isRecording());
    push(m_ring, frames(1, 3, 2));
    saver.stopRecording();
    EXPECT_EQ(readAll(file), recordsOf(frames(1, 3, 2)));
}

TEST_F(FileSaveTest, RolloverNamesComeFromTheFirstFile)
{
    // Every frame reaches the threshold: one frame per file.
    FileSave saver(&m_ring, nullptr, 1);
    watch(saver);
    const QString first = path("survey.DB");
    ASSERT_TRUE(saver.startRecording(first));
    push(m_ring, frames(1, 12, 2));
    saver.stopRecording();
    EXPECT_EQ(readAll(first), recordsOf(frames(1, 1, 2)));
    for (int i = 1; i < 12; ++i) {
        const QString name = path(QStringLiteral("survey_%1.DB").arg(i));
        EXPECT_EQ(readAll(name), recordsOf(frames(1 + uint32_t(i), 1, 2))) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("survey_12.DB")));
    EXPECT_EQ(saver.stats().filesOpened, 12);
    EXPECT_EQ(saver.stats().framesWritten, 12u);

    // A threshold of two frames and a half: files of three frames.
    FileSave wider(&m_ring, nullptr, 5 * kPacket);
    watch(wider);
    const QString second = path("run.DB");
    ASSERT_TRUE(wider.startRecording(second));
    push(m_ring, frames(1, 7, 2));
    wider.stopRecording();
    EXPECT_EQ(readAll(second), recordsOf(frames(1, 3, 2)));
    EXPECT_EQ(readAll(path("run_1.DB")), recordsOf(frames(4, 3, 2)));
    EXPECT_EQ(readAll(path("run_2.DB")), recordsOf(frames(7, 1, 2)));
}

TEST_F(FileSaveTest, WriteFailureStopsTheRecordingAndTellsTheOperator)
{
    FileSave saver(&m_ring);
    watch(saver);
    ASSERT_TRUE(saver.startRecording("/dev/full"));
    push(m_ring, frames(1, 3, 2));
    ASSERT_TRUE(waitUntil([&] { return !m_saving; }));
    EXPECT_FALSE(saver.isRecording());
    ASSERT_EQ(m_dialogs.count(), 1);
    EXPECT_EQ(m_dialogs.at(0).at(0).toString(), QStringLiteral("错误"));
    const QString message = m_dialogs.at(0).at(1).toString();
    EXPECT_TRUE(message.contains("/dev/full")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << message.toStdString();
    EXPECT_TRUE(tips().last().startsWith(QStringLiteral("保存数据失败：/dev/full"))) << tips().last().toStdString();

    // The recorder takes the next request.
    const QString file = path("after.DB");
    ASSERT_TRUE(saver.startRecording(file));
    push(m_ring, frames(1, 2, 2));
    saver.stopRecording();
    EXPECT_EQ(readAll(file), recordsOf(frames(1, 2, 2)));
}

// A write that falls short (here the process's file size limit, as a full
// disk would) leaves the file ending at its last whole frame.
TEST_F(FileSaveTest, ShortWriteKeepsTheLastWholeFrame)
{
    const QString file = path("short.DB");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    FileSave saver(&m_ring);
    watch(saver);
    ASSERT_TRUE(saver.startRecording(file));
    rlimit limit = old;
    limit.rlim_cur = 2 * 3 * kPacket + 1000; // two frames and a bit
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    push(m_ring, frames(1, 4, 3));
    const bool stopped = waitUntil([&] { return !m_saving; });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(readAll(file), recordsOf(frames(1, 2, 3)));
    ASSERT_EQ(m_dialogs.count(), 1);
    EXPECT_TRUE(m_dialogs.at(0).at(1).toString().contains(file));
}

// A recorder that falls a whole ring behind (here its writes block on a pipe
// nobody reads yet) loses the oldest packets; it counts them and says so.
TEST_F(FileSaveTest, PacketsOverwrittenBeforeTheRecorderTookThemAreReported)
{
    const QString fifo = path("slow.DB");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileSave saver(&m_ring);
    watch(saver);
    ASSERT_TRUE(saver.startRecording(fifo));
    const auto pushed = frames(1, int(PacketRing::kSlotCount) / 2 + 1000, 2);
    push(m_ring, pushed);

    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0); // blocking reads from here on
    std::size_t bytesRead = 0;
    std::thread drain([&] {
        std::vector<char> buf(1 << 16);
        for (ssize_t n; (n = ::read(reader, buf.data(), buf.size())) > 0;)
            bytesRead += std::size_t(n);
    });
    saver.stopRecording();
    drain.join();
    ::close(reader);

    const FileSave::Stats stats = saver.stats();
    EXPECT_GE(stats.packetsLost, 1000u);
    EXPECT_EQ(stats.packetsTaken + stats.packetsLost, pushed.size());
    EXPECT_EQ(bytesRead, stats.packetsWritten * kPacket);
    EXPECT_EQ(tips().last(),
              QStringLiteral("保存数据完成：%1，丢失数据包：%2").arg(fifo).arg(stats.packetsLost));
}

TEST_F(FileSaveTest, ContinuationThatCannotBeOpenedStopsTheRecording)
{
    const QString first = path("cont.DB");
    ASSERT_TRUE(QDir().mkpath(path("cont_1.DB"))); // a folder in the way
    FileSave saver(&m_ring, nullptr, 1);
    watch(saver);
    ASSERT_TRUE(saver.startRecording(first));
    push(m_ring, frames(1, 3, 2));
    ASSERT_TRUE(waitUntil([&] { return !m_saving; }));
    saver.stopRecording();
    EXPECT_EQ(readAll(first), recordsOf(frames(1, 1, 2)));
    ASSERT_EQ(m_dialogs.count(), 1);
    EXPECT_TRUE(m_dialogs.at(0).at(1).toString().contains(path("cont_1.DB")));
    EXPECT_FALSE(tips().join('\n').contains(QStringLiteral("保存数据完成")));
}

TEST_F(FileSaveTest, RefusesASecondStartAndAnUnopenableFile)
{
    FileSave saver(&m_ring);
    watch(saver);
    ASSERT_TRUE(saver.startRecording(path("one.DB")));
    EXPECT_FALSE(saver.startRecording(path("two.DB")));
    EXPECT_FALSE(QFile::exists(path("two.DB")));
    EXPECT_TRUE(saver.isRecording());
    saver.stopRecording();

    EXPECT_FALSE(saver.startRecording(path("no/such/folder/x.DB")));
    EXPECT_FALSE(m_saving);
    EXPECT_EQ(m_dialogs.count(), 1);
}

// Closing the application while recording: the destructor stops the loop,
// writes every complete frame and closes the file.
TEST_F(FileSaveTest, DestructionWritesTheCompleteFrames)
{
    const QString file = path("closing.DB");
    {
        FileSave saver(&m_ring);
        watch(saver);
        ASSERT_TRUE(saver.startRecording(file));
        push(m_ring, frames(1, 3, 4) + head(frames(4, 1, 4), 3));
    }
    EXPECT_EQ(readAll(file), recordsOf(frames(1, 3, 4)));
}

// The tips name the recording with its whole path, also when it was given
// relative to the working folder; the size written is published while the
// recording runs and stays at its final value afterwards.
TEST_F(FileSaveTest, TipsNameTheWholePathAndTheSizeIsPublished)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString whole = QFileInfo(path("rel.DB")).absoluteFilePath();
    m_savedBytes = 123;
    {
        FileSave saver(&m_ring);
        watch(saver);
        ASSERT_TRUE(saver.startRecording(QStringLiteral("rel.DB")));
        EXPECT_EQ(m_savedBytes, 0);
        push(m_ring, frames(1, 3, 2));
        ASSERT_TRUE(waitUntil([&] { return m_savedBytes > 0; }));
        saver.stopRecording();
        EXPECT_EQ(m_savedBytes, double(saver.stats().bytesWritten));
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(tips().contains(QStringLiteral("保存数据：") + whole));
    EXPECT_EQ(tips().last(), QStringLiteral("保存数据完成：") + whole);
}

// Writes cross the end of the ring's memory and a rollover in one go: the
// ring's write cursor starts three slots before its end.
TEST_F(FileSaveTest, BatchesAcrossTheRingsEndAndARollover)
{
    std::vector<uint8_t> filler(kPacket, 0);
    for (std::size_t i = 0; i < PacketRing::kSlotCount - 3; ++i)
        m_ring.push(filler.data(), filler.size());
    FileSave saver(&m_ring, nullptr, 5 * kPacket);
    watch(saver);
    const QString first = path("wrap.DB");
    ASSERT_TRUE(saver.startRecording(first));
    push(m_ring, frames(1, 5, 3) + head(frames(6, 1, 3), 2));
    saver.stopRecording();
    EXPECT_EQ(readAll(first), recordsOf(frames(1, 2, 3)));
    EXPECT_EQ(readAll(path("wrap_1.DB")), recordsOf(frames(3, 2, 3)));
    EXPECT_EQ(readAll(path("wrap_2.DB")), recordsOf(frames(5, 1, 3)));
    EXPECT_EQ(saver.stats().framesWritten, 5u);
    EXPECT_EQ(saver.stats().packetsWritten, 15u);
    EXPECT_EQ(saver.stats().packetsTaken, 17u);
}

// A run written straight from the ring whose write stalls while the ring's
// writer laps the recorder: the packets overwritten under the write are lost
// and counted, nothing torn stays in the file, and the rest of the run, still
// intact in the ring, is recorded with everything after it.
TEST_F(FileSaveTest, RunLappedDuringItsWriteKeepsWhatTheWriterLeft)
{
    struct Case {
        const char* name;
        std::size_t overwrittenBeyondRun; // slots the writer overwrites past the held run's end
        std::size_t overwrittenInRun; // ... or of the run's first slots, when the above is 0
        std::uint64_t rolloverBytes;
    };
    const Case cases[] = {
        {"the run's first packet overwritten", 0, 1, RecordingFile::kRolloverBytes},
        {"the whole run and more overwritten", 3, 0, RecordingFile::kRolloverBytes},
        {"first packet overwritten, the rest across rollovers", 0, 1, 2000 * kPacket},
    };
    constexpr std::size_t kSlots = PacketRing::kSlotCount;
    const auto all = frames(1, int(kSlots) / 4 + 200, 4);
    for (const Case& c : cases) {
        PacketRing ring;
        FileSave saver(&ring, nullptr, c.rolloverBytes);
        const QString first = path(QStringLiteral("lapped.DB"));
        for (const QString& f : QDir(m_dir.path()).entryList({QStringLiteral("lapped*")}))
            QFile::remove(m_dir.filePath(f));
        ASSERT_TRUE(saver.startRecording(first)) << c.name;
        WriteGate& gate = WriteGate::instance();
        gate.holdNextWriteTo(first);
        const std::unique_ptr<WriteGate, void (*)(WriteGate*)> opened(&gate, [](WriteGate* g) { g->open(); });

        // The first run's write is held with every packet pushed so far unread.
        constexpr std::size_t kFirst = 40;
        push(ring, head(all, kFirst));
        ASSERT_TRUE(waitUntil([&] { return gate.heldBytes() > 0; })) << c.name;
        const std::size_t run = gate.heldBytes() / kPacket;
        ASSERT_GE(run, 1u) << c.name;
        const std::size_t lost = c.overwrittenBeyondRun > 0 ? run + c.overwrittenBeyondRun : c.overwrittenInRun;
        const std::size_t total = kSlots + lost;
        push(ring, std::vector<Packet>(all.begin() + kFirst, all.begin() + std::ptrdiff_t(total)));
        gate.open();
        saver.stopRecording();

        // The oldest packets held are recorded, but for a last incomplete frame.
        std::vector<Packet> expected(all.begin() + std::ptrdiff_t(lost), all.begin() + std::ptrdiff_t(total));
        const uint32_t last = expected.back().frame;
        if (expected.back().index + 1u != expected.back().count)
            while (expected.back().frame == last)
                expected.pop_back();
        QByteArray recorded = readAll(first);
        int files = 1;
        for (; QFile::exists(path(QStringLiteral("lapped_%1.DB").arg(files))); ++files)
            recorded += readAll(path(QStringLiteral("lapped_%1.DB").arg(files)));
        EXPECT_TRUE(recorded == recordsOf(expected)) << c.name;
        EXPECT_EQ(files > 1, c.rolloverBytes < RecordingFile::kRolloverBytes) << c.name;
        EXPECT_EQ(saver.stats().packetsLost, lost) << c.name;
        EXPECT_EQ(saver.stats().packetsTaken, kSlots) << c.name;
        EXPECT_EQ(saver.stats().packetsWritten, expected.size()) << c.name;
        EXPECT_GT(saver.stats().packetsCopied, 0u) << c.name << ": a whole ring behind, the recorder copies";
    }
}
