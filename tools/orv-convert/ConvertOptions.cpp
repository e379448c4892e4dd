/*
 * Reads the orv-convert command line into ConvertOptions and holds the help text. parse walks the
 * arguments once: words starting with "--" are options, the first other word is the command and
 * every later one is a recording. Options may come before, between or after these words. After the
 * walk it checks what needs the whole line: help, a command, at least one recording, and options
 * given to a command they do not belong to.
 */
#include "ConvertOptions.h"

namespace {

// Exact, case-sensitive match; on an unknown word it returns false and leaves command as it was.
bool commandOf(const QString& word, ConvertOptions::Command& command)
{
    if (word == QLatin1String("info"))
        command = ConvertOptions::Command::Info;
    else if (word == QLatin1String("evd"))
        command = ConvertOptions::Command::Evd;
    else if (word == QLatin1String("mp4"))
        command = ConvertOptions::Command::Mp4;
    else if (word == QLatin1String("images"))
        command = ConvertOptions::Command::Images;
    else if (word == QLatin1String("nc"))
        command = ConvertOptions::Command::Nc;
    else
        return false;
    return true;
}

} // namespace

QString ConvertOptions::usage()
{
    // The defaults named here (png, outImage, deflate 1, mp4v) are the initial values in
    // ConvertOptions, and the exit statuses are the ConvertStatus values, so a change to either
    // needs this text changed too.
    return QStringLiteral(
        "Usage: orv-convert COMMAND FILE.DB... [OPTIONS]\n"
        "Converts sonar recordings (.DB) without a display.\n"
        "\n"
        "Commands:\n"
        "  info     size, packets, frames, packet types, device, times, work cycle and\n"
        "           image size of each recording\n"
        "  evd      FILE.evd beside each recording, for the Echoview analysis software\n"
        "  mp4      FILE.mp4 beside each recording, frames as the station displays them\n"
        "           (fan mask, scale and frame texts), at the recording's frame rate\n"
        "  images   one picture per frame, named by its frame number\n"
        "  nc       FILE.nc beside each recording (NetCDF-4), for analysis in Python or\n"
        "           MATLAB: beam data as recorded, pictures of the head decoded to 8 bit\n"
        "\n"
        "Options:\n"
        "  --format png|jpg   picture format of 'images' (png)\n"
        "  --out DIR          folder of 'images' (outImage)\n"
        "  --deflate 1-4      compression level of 'nc' (1, the fastest)\n"
        "  --codec mp4v|h264  video codec of 'mp4': MPEG-4 part 2 (mp4v, the default) or\n"
        "                     H.264, which browsers play; without an H.264 encoder the\n"
        "                     video is MPEG-4 part 2 and a note says so\n"
        "  --quiet            no progress output\n"
        "  --verbose          also the station's log lines\n"
        "  --help             this text\n"
        "\n"
        "Progress goes to standard error: a bar while it is a terminal, otherwise one\n"
        "line per file. An output is written under a temporary name and renamed when\n"
        "complete; Ctrl-C stops at once and removes the output being written.\n"
        "\n"
        "Exit status: 0 every file converted, 1 a file failed (one line each on\n"
        "standard error), 2 usage error, 130 interrupted.\n");
}

bool ConvertOptions::parse(const QStringList& args, ConvertOptions& out, QString* error)
{
    // Reset first so that fields not named on the line keep their defaults, whatever out held
    // before.
    out = ConvertOptions();
    bool haveCommand = false;
    // These flags let options for another command be rejected after the loop, once the command is
    // known wherever it stood.
    bool formatGiven = false;
    bool folderGiven = false;
    bool deflateGiven = false;
    bool codecGiven = false;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!optionsEnded && a.startsWith(QLatin1String("--"))) {
            // After a lone "--" every word, even one starting with "--", is a command or a
            // recording; with no command yet, "-- --help" takes "--help" as the command and fails.
            if (a == QLatin1String("--")) {
                optionsEnded = true;
            } else if (a == QLatin1String("--help")) {
                out.help = true;
            } else if (a == QLatin1String("--quiet")) {
                out.quiet = true;
            } else if (a == QLatin1String("--verbose")) {
                out.verbose = true;
            } else if (a == QLatin1String("--codec")) {
                // Takes the next word even when it is not valid; with none left, the empty value
                // fails the check below. A repeated option keeps its last value.
                const QString value = i + 1 < args.size() ? args[++i] : QString();
                if (value != QLatin1String("h264") && value != QLatin1String("mp4v")) {
                    *error = QStringLiteral("--codec needs h264 or mp4v");
                    return false;
                }
                out.h264 = value == QLatin1String("h264");
                codecGiven = true;
            } else if (a == QLatin1String("--deflate")) {
                bool number = false;
                // Only peeks at the next word, and i moves past it once the level checks out;
                // "--deflate 5" and "--deflate x" both fail.
                const int level = i + 1 < args.size() ? args[i + 1].toInt(&number) : 0;
                if (!number || level < 1 || level > 4) {
                    *error = QStringLiteral("--deflate needs a level from 1 to 4");
                    return false;
                }
                out.deflateLevel = level;
                deflateGiven = true;
                ++i;
            } else if (a == QLatin1String("--format") || a == QLatin1String("--out")) {
                // The value is taken as it stands, so "--out --quiet" makes "--quiet" the folder.
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("%1 needs a value").arg(a);
                    return false;
                }
                const QString value = args[++i];
                if (a == QLatin1String("--out")) {
                    out.imageFolder = value;
                    folderGiven = true;
                } else if (value == QLatin1String("png") || value == QLatin1String("jpg")) {
                    out.imageFormat = value;
                    formatGiven = true;
                } else {
                    *error = QStringLiteral("unknown picture format '%1' (png or jpg)").arg(value);
                    return false;
                }
            } else {
                *error = QStringLiteral("unknown option %1").arg(a);
                return false;
            }
        } else if (!haveCommand) {
            if (!commandOf(a, out.command)) {
                *error = QStringLiteral("unknown command '%1'").arg(a);
                return false;
            }
            haveCommand = true;
        } else {
            out.files << a;
        }
    }
    // Help wins over the checks below, so "--help" alone is accepted, though an error met during
    // the loop still fails first.
    if (out.help)
        return true;
    if (!haveCommand) {
        *error = QStringLiteral("no command given");
        return false;
    }
    if (out.files.isEmpty()) {
        *error = QStringLiteral("no recording given");
        return false;
    }
    // Example: "mp4 a.DB --out pics" fails here, after all words are read.
    if ((formatGiven || folderGiven) && out.command != Command::Images) {
        *error = QStringLiteral("--format and --out belong to the images command");
        return false;
    }
    if (codecGiven && out.command != Command::Mp4) {
        *error = QStringLiteral("--codec belongs to the mp4 command");
        return false;
    }
    if (deflateGiven && out.command != Command::Nc) {
        *error = QStringLiteral("--deflate belongs to the nc command");
        return false;
    }
    return true;
}
