/*
 * Starts a sonar simulator executable as a child process for tests and reads its stdout to learn
 * which loopback ports it actually bound. Output is only pulled in when a method reads or waits.
 * Bytes collect in m_partial, and each completed line moves to m_lines, which lines, waitForLine
 * and waitForExit all share. Free helpers build "CMD" frames, copy numbers to and from raw bytes,
 * and rebuild one multi-packet frame from UDP datagrams.
 */
#include "SimProcess.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstring>
#include <set>

SimProcess::SimProcess(const QStringList& args)
{
    // Port 0 lets the simulator pick free ports, which it then reports in its "listening" line.
    QStringList all{QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("--discovery-port"), QStringLiteral("0"),
                    QStringLiteral("--command-port"), QStringLiteral("0")};
    all += args;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(SONAR_SIM_PATH), all);
    // On either failure m_started is not set and the ports are never assigned, so callers must
    // check it.
    if (!m_process.waitForStarted(5000))
        return;
    const auto m = waitForLine(QRegularExpression(QStringLiteral("^listening discovery=(\\d+) command=(\\d+)")), 5000);
    if (!m.hasMatch())
        return;
    m_discoveryPort = quint16(m.captured(1).toUInt());
    m_commandPort = quint16(m.captured(2).toUInt());
    m_started = true;
}

SimProcess::~SimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A kill is used so teardown cannot block on a process that ignores terminate, and the
        // wait is capped at 3 seconds.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void SimProcess::readPending()
{
    m_partial += m_process.readAllStandardOutput();
    int nl;
    // Only newline-ended text becomes a line; for example "ab\ncd" yields "ab" and leaves "cd" in
    // m_partial for later.
    while ((nl = int(m_partial.indexOf('\n'))) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
    }
}

QStringList SimProcess::lines()
{
    // Output is only read while waiting; drain until it has been quiet a moment.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(100))
        readPending();
    readPending();
    return m_lines;
}

QRegularExpressionMatch SimProcess::waitForLine(const QRegularExpression& re, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        readPending();
        // Every line collected so far is scanned, including earlier ones, so output printed before
        // this call still matches; the first match wins.
        for (const QString& l : m_lines) {
            auto m = re.match(l);
            if (m.hasMatch())
                return m;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || m_process.state() == QProcess::NotRunning)
            return {};
        // Each wait lasts at most 100 ms so the deadline is rechecked; with 30 ms left it waits
        // 30.
        m_process.waitForReadyRead(int(std::min<qint64>(left, 100)));
    }
}

int SimProcess::terminate()
{
    m_process.terminate();
    return waitForExit(5000);
}

int SimProcess::waitForExit(int timeoutMs)
{
    // Returns -1 if the process is still running after the timeout; an abnormal exit also gives
    // -1.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
        return -1;
    readPending();
    // Once the process has exited, any unterminated last line is kept too.
    m_partial += m_process.readAllStandardOutput();
    if (!m_partial.isEmpty())
        m_lines << QString::fromUtf8(m_partial);
    m_partial.clear();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray cmdFrame(VoDovuzidEVE::MfCMDInfo code, const QByteArray& payload)
{
    QByteArray f("CMD");
    f.append(char(uint8_t(code)));
    f.append(payload);
    return f;
}

QByteArray le16(uint16_t v)
{
    QByteArray b(2, '\0');
    std::memcpy(b.data(), &v, 2);
    return b;
}

QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

QByteArray le64(uint64_t v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

QByteArray f32(float v)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}

float readF32(const QByteArray& b, int off)
{
    float v;
    // off is not range-checked, so the caller must ensure off + 4 <= b.size().
    std::memcpy(&v, b.constData() + off, 4);
    return v;
}

uint32_t readU32(const QByteArray& b, int off)
{
    uint32_t v;
    std::memcpy(&v, b.constData() + off, 4);
    return v;
}

uint16_t readU16(const QByteArray& b, int off)
{
    uint16_t v;
    std::memcpy(&v, b.constData() + off, 2);
    return v;
}

using VoDovuzidEVE::packageInfo;

bool receiveFrame(QUdpSocket& socket, AssembledFrame& out, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    bool collecting = false;
    uint32_t frame = 0;
    std::set<int> seen;
    // Datagrams are skipped until packet 0 arrives; after that, a datagram from any other frame
    // ends the call with false.
    while (clock.elapsed() < timeoutMs) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(100))
            continue;
        const QByteArray d = socket.receiveDatagram(8192).data();
        if (d.size() < int(packageInfo::kSize))
            continue;
        const auto h = packageInfo::decode(d.constData());
        if (!collecting) {
            if (h.packSerialNum != 0)
                continue;
            collecting = true;
            frame = h.frameSerialNum;
            seen.clear();
            out.payload.clear();
        } else if (h.frameSerialNum != frame) {
            return false; // a packet of the frame went missing
        }
        const int b = VoDovuzidEVE::bytesPerSample(h.dataWidth);
        if (b < 0)
            return false;
        // Example: 100 samples per row, 2 bytes each and 4 rows per packet give len 800; with 3
        // packets total is 2400, and packet 2 lands at offset 1600.
        const int len = h.numPerRow * b * h.rowNumPerPack;
        const int total = h.packNumPerFrame * len;
        if (out.payload.size() != total)
            out.payload = QByteArray(total, '\0');
        // A short datagram copies only what it holds, so the rest of its slot stays zero.
        const int have = std::min<int>(len, int(d.size() - packageInfo::kSize));
        std::memcpy(out.payload.data() + h.packSerialNum * len, d.constData() + packageInfo::kSize, size_t(have));
        seen.insert(h.packSerialNum);
        out.header = h;
        // The set counts repeated packets once, and out.header keeps the header of the last packet
        // received.
        if (int(seen.size()) == h.packNumPerFrame) {
            out.packetsSeen = int(seen.size());
            return true;
        }
    }
    return false;
}
