#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <QWindow>

#include "MainWindow.h"
#include "OrvLog.h"
#include "StartOptions.h"
#include "Station.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the main window as the operator would, so that the
// head is told to stop and to switch its transmitter off before the exit.
void closeWindowOnQuitSignals(QObject* root)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [root, notifier] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        if (auto* window = qobject_cast<QWindow*>(root))
            window->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int usageError(const QString& message)
{
    std::fprintf(stderr, "orvstation: %s\nTry 'orvstation --help'.\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The station's own options are checked before anything else, so that
    // --help and a wrong command line need no display.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const StartOptions early = StartOptions::parse(raw, false);
    if (early.help) {
        std::fputs(qPrintable(StartOptions::helpText(QStringLiteral("orvstation"))), stdout);
        return 0;
    }
    if (!early.error.isEmpty())
        return usageError(early.error);

    QApplication app(argc, argv);
    // Qt has taken its own options out: whatever is left must be ours.
    const StartOptions options = StartOptions::parse(app.arguments(), true);
    if (!options.error.isEmpty())
        return usageError(options.error);
    Station::prepareApplication();

    Station station(app);
    QString error;
    if (!station.load(&error)) {
        qCCritical(lcInterface).noquote() << "cannot start:" << error;
        return 1;
    }
    closeWindowOnQuitSignals(station.root());
    options.apply(station.mainWindow()->center());
    return app.exec();
}
