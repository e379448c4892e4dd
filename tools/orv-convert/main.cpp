// orv-convert: converts sonar recordings without a display, with the
// station's own exporters and image pipeline.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QGuiApplication>
#include <QLoggingCategory>

#include <opencv2/core/utils/logger.hpp>

#include <atomic>

#include "AllocatorTuning.h"
#include "ConvertCommands.h"
#include "ConvertOptions.h"
#include "ConvertProgress.h"

namespace {

std::atomic<bool> g_keepGoing{true};

// Without --verbose only critical messages pass: the tool reports each file
// itself, and the platform's and libraries' remarks are noise here.
void criticalOnly(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The first Ctrl-C stops the conversion at its next packet; a second one
// ends the program at once.
void onInterrupt(int)
{
    g_keepGoing = false;
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

int main(int argc, char* argv[])
{
    // Headless wherever it runs: the pictures are drawn into images only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    ConvertOptions options;
    QString error;
    if (!ConvertOptions::parse(args, options, &error)) {
        std::fprintf(stderr, "orv-convert: %s\nTry 'orv-convert --help'.\n", error.toLocal8Bit().constData());
        return UsageError;
    }
    if (options.help) {
        std::fputs(ConvertOptions::usage().toLocal8Bit().constData(), stdout);
        return AllConverted;
    }
    if (!options.verbose) {
        // The encoder's complaints about rates that are then worked around too.
        qInstallMessageHandler(criticalOnly);
        QLoggingCategory::setFilterRules(QStringLiteral("orv.*=false"));
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        if (qEnvironmentVariableIsEmpty("OPENCV_FFMPEG_LOGLEVEL"))
            qputenv("OPENCV_FFMPEG_LOGLEVEL", "-8");
    }

    QGuiApplication app(argc, argv);
    tuneAllocatorForFrames();
    std::signal(SIGINT, onInterrupt);
    ConvertProgress progress(stderr, ::isatty(STDERR_FILENO) != 0, options.quiet);
    const int status = runConvertCommand(options, progress, g_keepGoing);
    if (status == Interrupted)
        std::fputs("orv-convert: interrupted\n", stderr);
    return status;
}
