// Soak run of the real station (started as the executable starts it, on a
// real X display) against the simulated head in the isolated namespaces:
// full load through a faulty network, a head that disappears and comes back
// every few minutes, RSS and CPU sampled every 10 s, a summary at the end.
// Started by scripts/soak inside scripts/netns-run, which also starts the
// first head; the driver restarts the head itself afterwards.
//
//   soak_station --minutes M --sim PATH --sim-args "ARGS" [--cycle S] [--down S] [--record DIR]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "CmdDialog.h"
#include "FileSave.h"
#include "InformationCenter.h"
#include "MainWindow.h"
#include "Processing.h"
#include "RecordingFile.h"
#include "Station.h"
#include "StationHarness.h"
#include "Wait.h"

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Resident memory of this process in MiB, and its CPU seconds so far.
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

double cpuSeconds()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    f.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = f.readAll().split(')').last().trimmed().split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Datagrams the kernel dropped on this namespace's UDP sockets (/proc/net/udp).
qint64 kernelDrops()
{
    QFile f(QStringLiteral("/proc/net/udp"));
    f.open(QIODevice::ReadOnly);
    qint64 drops = 0;
    for (const QByteArray& line : f.readAll().split('\n').mid(1)) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() >= 13)
            drops += cols.last().toLongLong();
    }
    return drops;
}

// One life of the head, from its start to its disappearance.
struct HeadLife {
    QString name;
    qint64 startedMs = -1;      // its "listening" line
    qint64 reconnectMs = -1;    // the station's command connection to it
    qint64 firstFrameMs = -1;   // the first of its frames shown
    qint64 framesShown = 0;
    QString summary;            // its own summary line
};

class Soak : public QObject
{
public:
    Soak(const StationHarness& harness, const QCommandLineParser& args) : m_harness(harness), m_station(*harness.station())
    {
        m_minutes = args.value(QStringLiteral("minutes")).toDouble();
        m_cycleS = args.value(QStringLiteral("cycle")).toDouble();
        m_downS = args.value(QStringLiteral("down")).toDouble();
        m_sim = args.value(QStringLiteral("sim"));
        m_simArgs = args.value(QStringLiteral("sim-args")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        m_record = args.value(QStringLiteral("record"));
        m_root = m_station.root();
        m_window = qobject_cast<QQuickWindow*>(m_root);
        m_center = m_root->findChild<InformationCenter*>(QStringLiteral("c_cppInformationCenter"));
        m_cmd = m_root->findChild<CmdDialog*>(QStringLiteral("c_cppCmdDialog"));
    }

    int run()
    {
        m_clock.start();
        if (!connectToFirstHead())
            return 1;
        connect(m_station.mainWindow()->processing(), &Processing::sig_packageInfo, this, &Soak::onFrame);
        connect(m_cmd, &CmdDialog::sigSocket, this, [this] {
            HeadLife& life = m_lives.back();
            if (life.reconnectMs < 0 && life.startedMs >= 0 && m_lives.size() > 1)
                life.reconnectMs = m_clock.elapsed();
        });
        if (!m_record.isEmpty()) {
            QDir().mkpath(m_record);
            keepRecording();
        }

        // A 100 ms timer that measures how late the interface thread serves it.
        QElapsedTimer tick;
        tick.start();
        QTimer uiProbe;
        connect(&uiProbe, &QTimer::timeout, this, [&] {
            m_maxUiStallMs = std::max<qint64>(m_maxUiStallMs, tick.restart() - 100);
        });
        uiProbe.start(100);

        const qint64 endMs = qint64(m_minutes * 60000);
        qint64 nextSample = 0;
        qint64 nextCycle = qint64(m_cycleS * 1000);
        qint64 returnAt = -1; // while the head is away, when it comes back
        say(QStringLiteral("time_s rss_mb cpu_pct frames_shown kernel_drops ui_stall_ms"));
        say(QStringLiteral("# kernel_drops: datagrams dropped so far in the buffers of the sockets open now"));
        double lastCpu = cpuSeconds();
        qint64 lastCpuMs = m_clock.elapsed();
        while (m_clock.elapsed() < endMs) {
            QTest::qWait(50);
            const qint64 now = m_clock.elapsed();
            if (now >= nextSample) {
                const double cpu = cpuSeconds();
                const double pct = now > lastCpuMs ? 100.0 * (cpu - lastCpu) * 1000.0 / double(now - lastCpuMs) : 0;
                lastCpu = cpu;
                lastCpuMs = now;
                m_samples.push_back({now / 1000.0, rssMb(), pct});
                say(QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(now / 1000.0, 0, 'f', 0)
                        .arg(m_samples.back().rss, 0, 'f', 1)
                        .arg(pct, 0, 'f', 1)
                        .arg(framesShown())
                        .arg(socketDrops())
                        .arg(m_maxUiStallMs));
                while (nextSample <= now)
                    nextSample += 10000;
                if (!m_record.isEmpty())
                    keepRecording();
            }
            if (returnAt < 0 && now >= nextCycle && now + qint64(m_downS * 1000) + 30000 < endMs) {
                stopHead();
                say(QStringLiteral("# %1 s: head gone").arg(now / 1000));
                returnAt = now + qint64(m_downS * 1000);
            }
            if (returnAt >= 0 && now >= returnAt) {
                startHead();
                returnAt = -1;
                nextCycle = m_clock.elapsed() + qint64(m_cycleS * 1000);
            }
        }
        finish();
        return 0;
    }

private:
    struct Sample {
        double t, rss, cpu;
    };

    // What the recorder wrote, summed over its recordings, and what the
    // finished files hold when read back.
    struct RecordingTotals {
        int recordings = 0;
        std::uint64_t packetsTaken = 0, packetsWritten = 0, packetsLost = 0, framesWritten = 0;
        int filesChecked = 0;
        std::uint64_t packetsInFiles = 0, framesInFiles = 0, bytesInFiles = 0;
        int filesWithPartialPacket = 0;
    };

    // As an operator would: the recording ends with the connection, and a
    // new one starts once the head is back and streaming. Finished files are
    // read back and removed, so that an hour at full rate fits on the disk.
    void keepRecording(bool mayStart = true)
    {
        if (m_recordingRuns && !m_center->isSavingFile()) {
            const FileSave::Stats st = m_station.mainWindow()->recorder()->stats();
            m_rec.packetsTaken += st.packetsTaken;
            m_rec.packetsWritten += st.packetsWritten;
            m_rec.packetsLost += st.packetsLost;
            m_rec.framesWritten += st.framesWritten;
            m_recordingRuns = false;
            say(QStringLiteral("# %1 s: recording %2 ended").arg(m_clock.elapsed() / 1000).arg(m_rec.recordings));
        }
        checkFinishedFiles();
        if (mayStart && !m_recordingRuns && m_center->connectStatus() == InformationCenter::Connected && framesShown() > m_framesAtRecordEnd) {
            const QString file = QDir(m_record).absoluteFilePath(QStringLiteral("soak-%1.DB").arg(++m_rec.recordings));
            emit m_center->sigSaveFile(QUrl::fromLocalFile(file).toString());
            m_recordingRuns = m_center->isSavingFile();
            if (!m_recordingRuns)
                say(QStringLiteral("# recording could not start: %1").arg(file));
        }
        if (!m_recordingRuns)
            m_framesAtRecordEnd = framesShown();
    }

    // Every file but the one being written: whole packets only, and the
    // packets the recorder says it wrote.
    void checkFinishedFiles()
    {
        QFileInfoList files = QDir(m_record).entryInfoList(QDir::Files, QDir::Time);
        if (m_recordingRuns && !files.isEmpty())
            files.removeFirst(); // the newest is still being written
        for (const QFileInfo& f : files) {
            RecordingIndex index;
            if (!index.scanFile(QFile::encodeName(f.absoluteFilePath()).toStdString()))
                continue;
            ++m_rec.filesChecked;
            m_rec.packetsInFiles += index.wholePackets();
            m_rec.framesInFiles += index.frameCount();
            m_rec.bytesInFiles += index.fileSize();
            if (index.trailingBytes() != 0)
                ++m_rec.filesWithPartialPacket;
            QFile::remove(f.absoluteFilePath());
        }
    }

    QQuickItem* item(const char* parent, const char* name) const
    {
        QObject* scope = parent ? m_root->findChild<QObject*>(QLatin1String(parent)) : m_root;
        return scope ? scope->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    void click(QQuickItem* target)
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // As an operator: the connect dialog, the head from the list, connect, start.
    bool connectToFirstHead()
    {
        m_lives.push_back({});
        m_lives.back().name = headName(m_simArgs);
        m_lives.back().startedMs = 0;
        click(item("toolBar", "connectButton"));
        const QString entry = m_lives.back().name + QLatin1Char('\n') + env("HEAD_IP");
        if (!waitUntil([&] { return m_center->searchedNameAndIp().contains(entry); })) {
            say(QStringLiteral("the head was not found"));
            return false;
        }
        item("connectDialog", "ipInput")->setProperty("text", env("HEAD_IP"));
        click(item("connectDialog", "dialogConnectButton"));
        if (!waitUntil([&] { return m_center->connectStatus() == InformationCenter::Connected; })) {
            say(QStringLiteral("could not connect to the head"));
            return false;
        }
        if (!m_harness.waitForSettingsPush()) { // the saved settings and the data destination go first
            say(QStringLiteral("the head did not get the saved settings"));
            return false;
        }
        click(item("toolBar", "startButton"));
        return true;
    }

    static QString headName(const QStringList& args)
    {
        const int i = int(args.indexOf(QStringLiteral("--name")));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QStringLiteral("OrvSim-01");
    }

    // Every frame the display shows, by the head that sent it.
    void onFrame(const VoDovuzidEVE::packageInfo& header)
    {
        const QString name = QString::fromStdString(header.deviceNameText());
        for (HeadLife& life : m_lives) {
            if (life.name != name)
                continue;
            if (life.framesShown == 0)
                life.firstFrameMs = m_clock.elapsed();
            ++life.framesShown;
        }
    }

    // The drop counters belong to sockets, and the station opens a new data
    // socket at every connection: a count that went down means a socket was
    // closed, whose last count is kept.
    qint64 socketDrops()
    {
        const qint64 now = kernelDrops();
        if (now < m_dropsOpen)
            m_dropsClosed += m_dropsOpen;
        m_dropsOpen = now;
        return now;
    }

    qint64 framesShown() const
    {
        qint64 n = 0;
        for (const HeadLife& l : m_lives)
            n += l.framesShown;
        return n;
    }

    // A head comes back after a disappearance (its process ended): a new one,
    // streaming to the station's data port at once, as a head that keeps its
    // destination over a power cycle.
    void startHead()
    {
        const QString name = QStringLiteral("OrvSoak%1").arg(m_lives.size());
        QStringList args = m_simArgs;
        const int i = int(args.indexOf(QStringLiteral("--name")));
        if (i >= 0)
            args.remove(i, 2);
        args << QStringLiteral("--name") << name << QStringLiteral("--stream-to")
             << env("STATION_IP") + QLatin1Char(':') + m_center->hostUdpPort();
        m_head = std::make_unique<QProcess>();
        m_head->setProcessChannelMode(QProcess::MergedChannels);
        m_lives.push_back({});
        m_lives.back().name = name;
        connect(m_head.get(), &QProcess::readyRead, this, [this] {
            while (m_head->canReadLine()) {
                const QString line = QString::fromLatin1(m_head->readLine()).trimmed();
                if (line.startsWith(QLatin1String("listening")) && m_lives.back().startedMs < 0)
                    m_lives.back().startedMs = m_clock.elapsed();
                if (line.startsWith(QLatin1String("summary")))
                    m_lives.back().summary = line;
            }
        });
        m_head->start(QStringLiteral("ip"), QStringList{"netns", "exec", env("NETNS_HEAD"), m_sim} + args);
        say(QStringLiteral("# %1 s: head %2 back").arg(m_clock.elapsed() / 1000).arg(name));
    }

    // Ends the current head: the one scripts/netns-run started (found among
    // the processes of the head's namespace), or the one this driver started.
    void stopHead()
    {
        if (m_head) {
            m_head->terminate();
            m_head->waitForFinished(5000);
            while (m_head->canReadLine()) {
                const QString line = QString::fromLatin1(m_head->readLine()).trimmed();
                if (line.startsWith(QLatin1String("summary")))
                    m_lives.back().summary = line;
            }
            m_head.reset();
            return;
        }
        QProcess pids;
        pids.start(QStringLiteral("ip"), {"netns", "pids", env("NETNS_HEAD")});
        pids.waitForFinished(5000);
        for (const QByteArray& pid : pids.readAll().split('\n')) {
            if (!pid.trimmed().isEmpty())
                ::kill(pid.trimmed().toInt(), SIGTERM);
        }
        QTest::qWait(500);
        QFile log(env("SIM_LOG"));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n'))
                if (line.startsWith("summary"))
                    m_lives.front().summary = QString::fromLatin1(line);
        }
    }

    void finish()
    {
        if (!m_record.isEmpty()) {
            emit m_center->sigStopSaveFile();
            keepRecording(false);
        }
        socketDrops();
        stopHead();
        const Processing::Stats s = m_station.mainWindow()->processing()->stats();
        qint64 sent = 0, simLost = 0, shown = 0;
        static const QRegularExpression fields(QStringLiteral("frames=(\\d+) packets=(\\d+) dropped=(\\d+)"));
        say(QStringLiteral("== soak summary"));
        say(QStringLiteral("minutes: %1").arg(m_minutes));
        for (std::size_t k = 0; k < m_lives.size(); ++k) {
            const HeadLife& l = m_lives[k];
            const auto m = fields.match(l.summary);
            sent += m.captured(1).toLongLong();
            simLost += m.captured(3).toLongLong();
            shown += l.framesShown;
            QString line = QStringLiteral("head %1: frames sent %2, shown %3").arg(l.name).arg(m.captured(1)).arg(l.framesShown);
            if (k > 0)
                line += QStringLiteral(", reconnected %1 ms and first frame shown %2 ms after the head came back")
                            .arg(l.reconnectMs >= 0 && l.startedMs >= 0 ? QString::number(l.reconnectMs - l.startedMs) : QStringLiteral("never"))
                            .arg(l.firstFrameMs >= 0 && l.startedMs >= 0 ? QString::number(l.firstFrameMs - l.startedMs) : QStringLiteral("never"));
            say(line);
        }
        say(QStringLiteral("frames shown: %1 of %2 sent; dropped %3").arg(shown).arg(sent).arg(sent - shown));
        say(QStringLiteral("frame worker: shown %1, dropped as too far behind %2, as damaged %3, nothing formed %4")
                .arg(s.framesShown).arg(s.framesBehind).arg(s.framesDamaged).arg(s.framesRefused));
        say(QStringLiteral("packets lost: %1 by the faulty network, %2 in the socket buffers (sampled every 10 s), %3 in the ring; "
                           "%4 rejected (corrupted), %5 late or repeated")
                .arg(simLost).arg(m_dropsClosed + m_dropsOpen).arg(s.packetsOverrun).arg(s.packetsRejected).arg(s.packetsLate));
        say(QStringLiteral("reconnects: %1").arg(m_lives.size() - 1));
        double first = 0, last = 0, max = 0, afterMinuteMin = 1e18, afterMinuteMax = 0, cpuSum = 0;
        for (const Sample& x : m_samples) {
            if (first == 0)
                first = x.rss;
            last = x.rss;
            max = std::max(max, x.rss);
            if (x.t >= 60) {
                afterMinuteMin = std::min(afterMinuteMin, x.rss);
                afterMinuteMax = std::max(afterMinuteMax, x.rss);
            }
            cpuSum += x.cpu;
        }
        say(QStringLiteral("rss MiB: start %1, end %2, max %3; after the first minute %4 .. %5 (%6 %)")
                .arg(first, 0, 'f', 1).arg(last, 0, 'f', 1).arg(max, 0, 'f', 1)
                .arg(afterMinuteMin, 0, 'f', 1).arg(afterMinuteMax, 0, 'f', 1)
                .arg(afterMinuteMin > 0 ? 100.0 * (afterMinuteMax - afterMinuteMin) / afterMinuteMin : 0, 0, 'f', 1));
        say(QStringLiteral("cpu: %1 % of one core on average").arg(m_samples.empty() ? 0 : cpuSum / double(m_samples.size()), 0, 'f', 1));
        say(QStringLiteral("interface thread: longest stall %1 ms").arg(m_maxUiStallMs));
        if (!m_record.isEmpty()) {
            say(QStringLiteral("recording: %1 recordings, %2 frames and %3 packets written, %4 packets lost by the recorder")
                    .arg(m_rec.recordings).arg(m_rec.framesWritten).arg(m_rec.packetsWritten).arg(m_rec.packetsLost));
            say(QStringLiteral("recording files: %1 read back, %2 GB, %3 frames, %4 packets (%5), %6 with a partial packet")
                    .arg(m_rec.filesChecked).arg(double(m_rec.bytesInFiles) / 1e9, 0, 'f', 2).arg(m_rec.framesInFiles)
                    .arg(m_rec.packetsInFiles)
                    .arg(m_rec.packetsInFiles == m_rec.packetsWritten ? QStringLiteral("as written") : QStringLiteral("NOT as written"))
                    .arg(m_rec.filesWithPartialPacket));
        }
        say(QStringLiteral("station: alive"));
    }

    const StationHarness& m_harness;
    Station& m_station;
    QObject* m_root = nullptr;
    QQuickWindow* m_window = nullptr;
    InformationCenter* m_center = nullptr;
    CmdDialog* m_cmd = nullptr;
    double m_minutes = 60, m_cycleS = 240, m_downS = 20;
    QString m_sim;
    QStringList m_simArgs;
    QString m_record;
    RecordingTotals m_rec;
    bool m_recordingRuns = false;
    qint64 m_framesAtRecordEnd = 0;
    QElapsedTimer m_clock;
    std::vector<HeadLife> m_lives;
    std::vector<Sample> m_samples;
    std::unique_ptr<QProcess> m_head;
    qint64 m_maxUiStallMs = 0;
    qint64 m_dropsClosed = 0; // last counts of closed sockets, as last sampled
    qint64 m_dropsOpen = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // A real X window (Xvfb), whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCommandLineParser args;
    for (const auto& [name, value, help] : std::initializer_list<std::array<const char*, 3>>{
             {"minutes", "60", "length of the run"},
             {"cycle", "240", "seconds between the head's disappearances"},
             {"down", "20", "seconds the head stays away"},
             {"sim", "", "the simulator executable"},
             {"sim-args", "", "the simulator's arguments, as scripts/netns-run started it"},
             {"record", "", "record into this folder (finished files are read back and removed)"}}) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help), QStringLiteral("value"));
        o.setDefaultValue(QString::fromLatin1(value));
        args.addOption(o);
    }
    args.process(app);
    if (env("NETNS_HEAD").isEmpty() || args.value(QStringLiteral("sim")).isEmpty()) {
        say(QStringLiteral("soak_station runs under scripts/soak"));
        return 2;
    }
    StationHarness harness;
    QString error;
    if (!harness.start(&error)) {
        say(QStringLiteral("the station did not start: ") + error);
        return 1;
    }
    Soak soak(harness, args);
    return soak.run();
}
