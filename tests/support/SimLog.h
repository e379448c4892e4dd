#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One command frame the simulated head received.
struct SimFrame {
    int connection = 0;
    int ms = 0;          // since the simulator started
    QByteArray bytes;    // the frame's first bytes when the line shortens it
    int code() const { return bytes.size() >= 4 ? quint8(bytes[3]) : -1; }
    bool isHeartbeat() const { return code() == kHeartbeat; }
    static constexpr int kHeartbeat = 0x4d;
};

// Reads the simulator's log of what it received: one
// "rx c=<connection> t=<ms> <hex bytes>[ ... (<n> bytes)]" line per command
// frame, from its output (SimProcess) or from the file scripts/netns-run
// writes (SIM_LOG).
class SimLog
{
public:
    static std::vector<SimFrame> parse(const QStringList& lines)
    {
        static const QRegularExpression rx(QStringLiteral("^rx c=(\\d+) t=(\\d+) ([0-9a-fA-F ]*)"));
        std::vector<SimFrame> frames;
        for (const QString& line : lines) {
            const auto m = rx.match(line);
            if (m.hasMatch())
                frames.push_back({m.captured(1).toInt(), m.captured(2).toInt(), QByteArray::fromHex(m.captured(3).toLatin1())});
        }
        return frames;
    }

    // The frames in the file (by default the one scripts/netns-run names).
    static std::vector<SimFrame> read(const QString& path = qEnvironmentVariable("SIM_LOG"))
    {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return parse(QString::fromLatin1(log.readAll()).split(QLatin1Char('\n')));
    }

    // The newest connection's number, 0 when there is none.
    static int lastConnection(const std::vector<SimFrame>& frames)
    {
        int last = 0;
        for (const SimFrame& f : frames)
            last = std::max(last, f.connection);
        return last;
    }

    // The frames of one connection (by default the newest), heartbeats left out.
    static std::vector<SimFrame> commands(const std::vector<SimFrame>& frames, int connection = -1)
    {
        if (connection < 0)
            connection = lastConnection(frames);
        std::vector<SimFrame> out;
        for (const SimFrame& f : frames)
            if (f.connection == connection && !f.isHeartbeat())
                out.push_back(f);
        return out;
    }

    static std::vector<int> codes(const std::vector<SimFrame>& frames)
    {
        std::vector<int> out;
        for (const SimFrame& f : frames)
            out.push_back(f.code());
        return out;
    }

    static bool hasCode(const std::vector<SimFrame>& frames, int code)
    {
        return std::any_of(frames.begin(), frames.end(), [&](const SimFrame& f) { return f.code() == code; });
    }

    // The station's push of the saved settings after a connection is over:
    // its data address (0) and its last step, the transmit power (16), have
    // come, and the range (9) too when it waited for the automatic work
    // cycle (2).
    static bool settingsPushDone(const std::vector<SimFrame>& commandsOfConnection)
    {
        const auto& c = commandsOfConnection;
        return hasCode(c, 0) && hasCode(c, 16) && (!hasCode(c, 2) || hasCode(c, 9));
    }
};
