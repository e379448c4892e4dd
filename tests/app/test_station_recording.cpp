// Recording and playback end to end, in the station's private network
// namespace (scripts/netns-run, see tests/CMakeLists.txt):
// - the real executable with --record while simulators stream beam data and
//   then PNG frames through a relay that keeps a copy of every datagram;
//   SIGTERM; the file holds whole frames, in order, each packet the datagram
//   zero-padded to kPacketSize bytes;
// - the station started as the executable starts it, with --play on that
//   file: the picture appears, the playback bar's buttons step through it and
//   sigCurFrame follows.
// The command line's errors are checked with the executable as well.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "InformationCenter.h"
#include "MainWindow.h"
#include "RecordingFile.h"
#include "StartOptions.h"
#include "Station.h"
#include "StationHarness.h"
#include "Wait.h"

namespace {

constexpr std::size_t kPacket = RecordingFile::kPacketSize;

QString env(const char* name) { return qEnvironmentVariable(name); }

// Forwards every datagram it receives on a loopback port to the station's
// data port and keeps a copy.
class Relay
{
public:
    explicit Relay(quint16 target)
    {
        m_in = ::socket(AF_INET, SOCK_DGRAM, 0);
        m_out = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_in, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t len = sizeof local;
        ::getsockname(m_in, reinterpret_cast<sockaddr*>(&local), &len);
        m_port = ntohs(local.sin_port);
        int buffer = 8 << 20;
        ::setsockopt(m_in, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        timeval timeout{0, 100000};
        ::setsockopt(m_in, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_target.sin_family = AF_INET;
        m_target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_target.sin_port = htons(target);
        m_thread = std::thread([this] { loop(); });
    }

    ~Relay()
    {
        m_running = false;
        m_thread.join();
        ::close(m_in);
        ::close(m_out);
    }

    quint16 port() const { return m_port; }

    // Sends a datagram through the relay, after everything it received so far.
    void send(const QByteArray& datagram) { sendToSelf(datagram); }

    // Waits until the relay has passed on everything it received before this call.
    bool drain()
    {
        const int before = m_marks;
        sendToSelf(QByteArray(1, char(kMark)));
        return waitUntil([&] { return m_marks > before; });
    }

private:
    static constexpr unsigned char kMark = 0xff; // a one-byte datagram the relay keeps to itself

    void sendToSelf(const QByteArray& datagram)
    {
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        self.sin_port = htons(m_port);
        ::sendto(m_out, datagram.constData(), std::size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&self),
                 sizeof self);
    }

public:
    std::vector<QByteArray> datagrams()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_datagrams;
    }

private:
    void loop()
    {
        QByteArray buffer(65536, '\0');
        while (m_running) {
            const ssize_t n = ::recv(m_in, buffer.data(), std::size_t(buffer.size()), 0);
            if (n <= 0)
                continue;
            if (n == 1 && static_cast<unsigned char>(buffer[0]) == kMark) {
                ++m_marks;
                continue;
            }
            ::sendto(m_out, buffer.constData(), std::size_t(n), 0, reinterpret_cast<sockaddr*>(&m_target),
                     sizeof m_target);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_datagrams.push_back(buffer.left(int(n)));
        }
    }

    int m_in = -1;
    int m_out = -1;
    quint16 m_port = 0;
    sockaddr_in m_target{};
    std::atomic<bool> m_running{true};
    std::atomic<int> m_marks{0};
    std::mutex m_mutex;
    std::vector<QByteArray> m_datagrams;
    std::thread m_thread;
};

QByteArray padded(const QByteArray& datagram)
{
    return datagram + QByteArray(int(kPacket) - datagram.size(), '\0');
}

// Runs of consecutive records with equal frameSerialNum, as the station cuts them.
std::vector<QByteArray> framesOf(const QByteArray& records)
{
    std::vector<QByteArray> frames;
    RecordingIndex index;
    index.scanBytes(reinterpret_cast<const uint8_t*>(records.constData()), std::size_t(records.size()));
    for (const RecordingFrame& f : index.frames())
        frames.push_back(records.mid(int(f.offset), int(f.packetCount * kPacket)));
    return frames;
}

// A packet that opens one more frame, of two packets, after the given one:
// it makes the recorder write the last whole frame and stays unfinished
// itself, so that the recording leaves it out.
QByteArray frameOpener(const QByteArray& last)
{
    QByteArray p = last;
    const uint32_t serial = RecordingFile::frameSerialOf(reinterpret_cast<const uint8_t*>(p.constData())) + 1;
    for (int i = 0; i < 4; ++i)
        p[int(RecordingFile::kFrameSerialOffset) + i] = char(serial >> (8 * i));
    p[16] = 0; // packet index 0
    p[17] = 0;
    p[18] = 2; // of two
    p[19] = 0;
    return p;
}

int runSim(const QStringList& extra)
{
    QProcess sim;
    sim.setProgram(QStringLiteral(SONAR_SIM_PATH));
    sim.setArguments(QStringList{"--bind", "127.0.0.1", "--discovery-port", "0", "--command-port", "0"} + extra);
    sim.start();
    if (!sim.waitForFinished(30000))
        return -1;
    return sim.exitCode();
}

QProcessEnvironment stationEnvironment(const QString& home)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("QT_QUICK_BACKEND", "software");
    e.insert("HOME", home);
    e.insert("XDG_CONFIG_HOME", home + "/.config");
    e.insert("QT_LOGGING_RULES", "orv.*.debug=false;orv.recording.debug=true;orv.intake.debug=true");
    return e;
}

} // namespace

TEST(StationCommandLine, HelpUnknownOptionsAndMissingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { QStringList args; int status; const char* output; };
    const Case cases[] = {
        {{"--help"}, 0, "--play FILE.DB"},
        {{"--bogus"}, 2, "unknown option: --bogus"},
        {{"--play"}, 2, "--play needs a file name"},
        {{"--play", dir.filePath("missing.DB")}, 2, "--play: no such file"},
        {{"--record", dir.filePath("no/folder/x.DB")}, 2, "--record: no such folder"},
        {{"--record", dir.path()}, 2, "--record: is a folder"},
        {{"surplus"}, 2, "unexpected argument: surplus"},
    };
    for (const Case& c : cases) {
        QProcess station;
        station.setProcessEnvironment(stationEnvironment(dir.path()));
        station.start(QStringLiteral(ORV_STATION_PATH), c.args);
        ASSERT_TRUE(station.waitForFinished(20000)) << c.args.join(' ').toStdString();
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), c.status) << c.args.join(' ').toStdString();
        const QString out = QString::fromLocal8Bit(c.status == 0 ? station.readAllStandardOutput()
                                                                 : station.readAllStandardError());
        EXPECT_TRUE(out.contains(c.output)) << out.toStdString();
    }
}

TEST(StationRecordAndPlay, RecordWhileStreamingThenPlayBack)
{
    if (env("STATION_IP").isEmpty())
        GTEST_SKIP() << "runs under scripts/netns-run";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("survey.DB");

    // Record: the executable as an operator starts it for unattended logging.
    QProcess station;
    station.setProcessEnvironment(stationEnvironment(dir.path()));
    station.setWorkingDirectory(dir.path());
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(QStringLiteral(ORV_STATION_PATH), {"--record", file});
    ASSERT_TRUE(station.waitForStarted(kWaitMs));
    // The data receiver's report of its port.
    QByteArray output;
    quint16 dataPort = 0;
    const QRegularExpression report(QStringLiteral("接收声纳udp 数据的端口：\\s*(\\d+)"));
    ASSERT_TRUE(waitUntil([&] {
        output += station.readAll();
        const auto m = report.match(QString::fromUtf8(output));
        dataPort = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
        return dataPort != 0;
    })) << output.constData();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file); })) << output.constData();

    std::vector<QByteArray> sent;
    {
        Relay relay(dataPort);
        const QString to = QStringLiteral("127.0.0.1:%1").arg(relay.port());
        EXPECT_EQ(runSim({"--stream-to", to, "--data-source", "0", "--frames", "15"}), 0);
        EXPECT_EQ(runSim({"--stream-to", to, "--data-source", "3", "--frames", "15"}), 0);
        ASSERT_TRUE(relay.drain());
        sent = relay.datagrams();
        ASSERT_FALSE(sent.empty());
        // One more frame's first packet has the recorder write the last whole frame.
        relay.send(frameOpener(sent.back()));
        ASSERT_TRUE(waitUntil([&] { return relay.datagrams().size() == sent.size() + 1; }));
        qint64 whole = 0;
        for (const QByteArray& f : framesOf([&] {
                 QByteArray records;
                 for (const QByteArray& d : sent)
                     records += padded(d);
                 return records;
             }()))
            whole += f.size();
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(file).size() >= whole; })) << "recorded " << QFileInfo(file).size()
                                                                                << " of " << whole << " bytes";
    }
    station.terminate(); // SIGTERM
    ASSERT_TRUE(station.waitForFinished(15000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0) << station.readAll().constData();

    // The file: whole frames of what was sent, in order, datagrams padded.
    QByteArray sentRecords;
    bool sentBeam = false, sentPng = false;
    for (const QByteArray& d : sent) {
        ASSERT_LE(d.size(), int(kPacket));
        sentRecords += padded(d);
        sentBeam |= d.at(0) == 0;
        sentPng |= d.at(0) == 3;
    }
    ASSERT_TRUE(sentBeam && sentPng);
    QFile recorded(file);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QByteArray bytes = recorded.readAll();
    ASSERT_EQ(bytes.size() % int(kPacket), 0);
    const std::vector<QByteArray> sentFrames = framesOf(sentRecords);
    const std::vector<QByteArray> fileFrames = framesOf(bytes);
    std::size_t next = 0;
    for (const QByteArray& f : fileFrames) {
        while (next < sentFrames.size() && sentFrames[next] != f)
            ++next;
        ASSERT_LT(next, sentFrames.size()) << "a recorded frame that was not sent whole, or out of order";
        ++next;
    }
    EXPECT_EQ(fileFrames.size(), sentFrames.size()) << "frames lost";

    // Play back in the station started as the executable starts it.
    StationHarness playing;
    QString error;
    ASSERT_TRUE(playing.start(&error)) << error.toStdString();
    QQuickWindow* window = playing.window();
    InformationCenter* center = playing.center();
    QSignalSpy current(center, &InformationCenter::sigCurFrame);
    QSignalSpy total(center, &InformationCenter::sigTotalFrame);
    // The middle of the fan, clear of the toolbar, the panels and the playback bar.
    const QRect fan(312, 250, 400, 250);
    const QImage placeholder = window->grabWindow().copy(fan);

    const StartOptions options = StartOptions::parse({"orvstation", "--play", file}, true);
    ASSERT_TRUE(options.error.isEmpty()) << options.error.toStdString();
    options.apply(center);
    EXPECT_TRUE(center->isReadingFile());
    ASSERT_TRUE(waitUntil([&] { return total.count() == 1 && current.count() >= 5; }));
    EXPECT_EQ(total.at(0).at(0).toString(), QString::number(fileFrames.size() - 1));
    ASSERT_TRUE(waitUntil([&] { return window->grabWindow().copy(fan) != placeholder; })) << "no picture";
    const QImage shown = window->grabWindow();
    shown.save(QStringLiteral(ORV_TEST_ARTIFACTS "/station_playback.png"));

    auto item = [&](const char* name) { return playing.root()->findChild<QQuickItem*>(name); };
    auto click = [&](QQuickItem* target) {
        ASSERT_TRUE(target);
        playing.click(target);
    };
    auto frameAt = [&](int k) { return current.at(k).at(0).toString().toInt(); };
    const int frames = int(fileFrames.size());
    ASSERT_TRUE(item("playbackBar")->isVisible());
    // Paused, the buttons step from the frame shown: one frame under way when
    // the pause came may still be reported first, so the steps are counted
    // from the first step's report on.
    click(item("pauseButton"));
    // The pause is in force once the click returns; reports the player sent
    // before it are still queued here (many, when this thread was starved)
    // and are delivered before counting.
    QCoreApplication::sendPostedEvents();
    current.clear();
    click(item("nextFrameButton"));
    ASSERT_TRUE(waitUntil([&] { return current.count() >= 1; }));
    click(item("nextFrameButton"));
    ASSERT_TRUE(waitUntil([&] { return current.count() >= 2; }));
    click(item("previousFrameButton"));
    ASSERT_TRUE(waitUntil([&] { return current.count() >= 3; }));
    const int n = int(current.count());
    ASSERT_LE(n, 4) << "paused: only the steps (and a frame under way) are played";
    const int at = frameAt(n - 3); // the first step's frame
    EXPECT_EQ(frameAt(n - 2), (at + 1) % frames);
    EXPECT_EQ(frameAt(n - 1), at);
    click(item("previousFrameButton")); // a step as a mark: nothing else came before it
    ASSERT_TRUE(waitUntil([&] { return current.count() >= n + 1; }));
    EXPECT_EQ(current.count(), n + 1);
    EXPECT_EQ(frameAt(n), (at - 1 + frames) % frames);
    EXPECT_EQ(item("playbackSlider")->property("value").toInt(), (at - 1 + frames) % frames);

    click(item("playButton"));
    ASSERT_TRUE(waitUntil([&] { return current.count() >= n + 4; }));
    click(item("playbackButton")); // stop playback
    EXPECT_FALSE(center->isReadingFile());
    EXPECT_FALSE(item("playbackBar")->isVisible());
}
