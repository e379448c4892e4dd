// The command channel seen from the interface thread: while the head is
// unplugged and the heartbeat keeps retrying, how long does the interface
// thread's event loop go without turning? A 10 ms timer on the interface
// thread notes the gap between its ticks; the longest gap is the longest
// time the window could not repaint or take input.
//
// The unplugged head, on loopback: the connection is made to a head that then
// never answers (each command waits for its acknowledgement until the receive
// time-out), and every reconnection goes to a listener whose accept queue is
// full, so each attempt hangs until the connect time limit.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "CmdDialog.h"
#include "FakeHead.h"

namespace {

double g_seconds = 10.0;

// Runs the interface thread's event loop for ms, or until done() holds.
void runFor(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QTimer poll;
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
    }
    loop.exec();
}

void BM_UnpluggedHeadTickGap(benchmark::State& state)
{
    for (auto _ : state) {
        FakeHead head([](const std::string&) { return std::string(); });
        SaturatedListener unplugged;
        if (!unplugged.ready()) {
            state.SkipWithError("no saturated listener");
            return;
        }
        CmdDialog dlg;
        dlg.setCommandPort(head.port());
        int attempts = 0;
        int lost = 0;
        // As the application answers a lost heartbeat: try the same head again.
        QObject::connect(&dlg, &CmdDialog::sig_disconnect, &dlg, [&] {
            ++lost;
            ++attempts;
            dlg.tryConnect(dlg.sonarIp(), dlg.hostIp());
        });
        dlg.tryConnect(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
        runFor(2000, [&] { return dlg.connectOrNot() && head.connections() > 0; });
        if (!dlg.connectOrNot()) {
            state.SkipWithError("no connection to the fake head");
            return;
        }
        dlg.setCommandPort(unplugged.port());

        std::vector<double> gaps;
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        QTimer tick;
        tick.setInterval(10);
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gaps.push_back(double(now - last) * 1e-6);
            last = now;
        });
        tick.start();
        runFor(int(g_seconds * 1000));
        tick.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);

        std::sort(gaps.begin(), gaps.end());
        state.counters["max_tick_gap_ms"] = gaps.empty() ? 0 : gaps.back();
        state.counters["p99_tick_gap_ms"] = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
        state.counters["ticks"] = double(gaps.size());
        state.counters["heartbeats_lost"] = lost;
        state.counters["reconnect_attempts"] = attempts;
    }
}
BENCHMARK(BM_UnpluggedHeadTickGap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // --command_seconds=s sets the length of the run (default 10 s: three heartbeats).
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--command_seconds=", 18) == 0)
            g_seconds = std::atof(argv[i] + 18);
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    QCoreApplication app(n, args.data());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
