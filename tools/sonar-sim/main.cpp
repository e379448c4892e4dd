/*
 * Wires the simulated head together: one HeadState shared by the discovery responder and the
 * command server, and a data streamer fed with its settings. Options are parsed first, and a
 * socket or streamer start failure ends the process with code 1 before the event loop runs. The
 * loop ends when the streamer finishes, a termination signal arrives or the --seconds timer fires.
 * After that the streamer is stopped and its counters are logged as one summary line.
 */
#include "CommandServer.h"
#include "DataStreamer.h"
#include "DiscoveryServer.h"
#include "HeadState.h"
#include "SignalWatcher.h"
#include "SimLog.h"
#include "SimOptions.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonar-sim"));

    SimOptions options;
    int exitCode = 0;
    // parseOptions has already printed on --help or a bad option; its exitCode (0 or 2) becomes
    // the process result.
    if (!parseOptions(QCoreApplication::arguments(), options, exitCode))
        return exitCode;

    HeadState state(options);
    DiscoveryServer discovery(state, options);
    CommandServer commands(state, options);
    DataStreamer streamer(options);

    if (!discovery.listen()) {
        std::fprintf(stderr, "sonar-sim: cannot bind UDP port %u\n", unsigned(options.discoveryPort));
        return 1;
    }
    if (!commands.listen()) {
        std::fprintf(stderr, "sonar-sim: cannot listen on TCP port %u\n", unsigned(options.commandPort));
        return 1;
    }
    if (!streamer.start()) {
        std::fprintf(stderr, "sonar-sim: cannot start the data streamer\n");
        return 1;
    }

    QObject::connect(&state, &HeadState::settingsChanged, &streamer,
                     [&] { streamer.updateSettings(state.settings()); });
    QObject::connect(&streamer, &DataStreamer::finished, &app, &QCoreApplication::quit);
    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, [](int sig) {
        simLog(QStringLiteral("signal %1, exiting").arg(sig));
        QCoreApplication::quit();
    });
    // For example, --seconds 2.5 becomes a 2500 ms single-shot timer.
    if (options.maxSeconds > 0)
        QTimer::singleShot(int(options.maxSeconds * 1000), &app, &QCoreApplication::quit);

    streamer.updateSettings(state.settings());
    if (options.streamToPort != 0)
        state.autostart(options.streamToAddress.toIPv4Address(), options.streamToPort);

    simLog(QStringLiteral("listening discovery=%1 command=%2 name=%3")
               .arg(discovery.port()).arg(commands.port()).arg(options.deviceName));

    const int rc = app.exec();
    // The streamer is stopped before its stats are read, so the summary holds its final counters.
    streamer.stop();
    const DataStreamer::Stats s = streamer.stats();
    simLog(QStringLiteral("summary frames=%1 packets=%2 dropped=%3 duplicated=%4 reordered=%5 corrupted=%6 "
                          "send-errors=%7 late-frames=%8 max-late-us=%9 flooded=%10")
               .arg(s.frames).arg(s.packets).arg(s.dropped).arg(s.duplicated).arg(s.reordered)
               .arg(s.corrupted).arg(s.sendErrors).arg(s.lateFrames).arg(s.maxLateUs).arg(s.flooded));
    return rc;
}
