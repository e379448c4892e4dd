/*
 * Reads the station's start-up command line into a StartOptions value, checks it, and later turns
 * that value into requests to the InformationCenter. parse walks the arguments once and fills the
 * path, web and help fields. It stops at the first error, which goes into error. The two file
 * checks return an empty string when the file can be used and a message otherwise. apply is called
 * with the centre once the main screen exists and sends only the requests whose fields are
 * non-empty.
 */
#include "StartOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "InformationCenter.h"
#include "OrvLog.h"
#include "WebAccess.h"

namespace {

// Checks a --play or --record file; the message when it cannot be used.
QString checkPlayFile(const QString& path)
{
    // The checks run in order (exists, is a regular file, is readable), and the first one that
    // fails gives the message.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("--play: no such file: %1").arg(path);
    if (!info.isFile())
        return QStringLiteral("--play: not a file: %1").arg(path);
    if (!info.isReadable())
        return QStringLiteral("--play: cannot read: %1").arg(path);
    return {};
}

QString checkRecordFile(const QString& path)
{
    // The file need not exist yet. Only a folder at that path is refused.
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("--record: is a folder: %1").arg(path);
    // The containing folder must exist and be writable. For "out/run.DB" with no "out", the
    // message names out's absolute path.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("--record: no such folder: %1").arg(info.absolutePath());
    if (!folder.isWritable())
        return QStringLiteral("--record: cannot write in folder: %1").arg(info.absolutePath());
    return {};
}

} // namespace

StartOptions StartOptions::parse(const QStringList& arguments, bool strict)
{
    StartOptions o;
    // Index 0 is the program name. Because the loop ends once error is set, only the first problem
    // is ever reported.
    for (int i = 1; i < arguments.size() && o.error.isEmpty(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-help")) {
            o.help = true;
            continue;
        }
        QString name = a;
        QString value;
        bool hasValue = false;
        const int eq = a.indexOf(QLatin1Char('='));
        // Only double-dash words are split at '=': "--play=a.DB" gives name "--play" and value
        // "a.DB", while "-play=a.DB" stays whole and counts as unknown.
        if (a.startsWith(QLatin1String("--")) && eq > 0) {
            name = a.left(eq);
            value = a.mid(eq + 1);
            hasValue = true;
        }
        if (name == QLatin1String("--play") || name == QLatin1String("--record")) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    o.error = QStringLiteral("%1 needs a file name").arg(name);
                    break;
                }
                // The next word is taken as the value even if it starts with '-', so "--play
                // --web" names a file "--web".
                value = arguments.at(++i);
            }
            // This catches "--play=" with nothing after the '='.
            if (value.isEmpty()) {
                o.error = QStringLiteral("%1 needs a file name").arg(name);
                break;
            }
            // The path is resolved against the current directory at parse time. It is stored even
            // when the check fails, and a repeated option replaces the earlier path.
            const QString absolute = QFileInfo(value).absoluteFilePath();
            if (name == QLatin1String("--play")) {
                o.error = checkPlayFile(value);
                o.playPath = absolute;
            } else {
                o.error = checkRecordFile(value);
                o.recordPath = absolute;
            }
            continue;
        }
        if (name == QLatin1String("--web")) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    o.error = QStringLiteral("--web needs [ADDR:]PORT");
                    break;
                }
                value = arguments.at(++i);
            }
            WebListen listen;
            QString why;
            // The parsed address is thrown away. Only its validity and the raw text are kept, and
            // webListen is set even on error.
            if (!WebListen::parse(value, &listen, &why))
                o.error = QStringLiteral("--web: %1").arg(why);
            o.webListen = value;
            continue;
        }
        // When not strict, "-platform offscreen" passes as two skipped words.
        if (!strict)
            continue;
        if (a.startsWith(QLatin1Char('-')))
            o.error = QStringLiteral("unknown option: %1").arg(a);
        else
            o.error = QStringLiteral("unexpected argument: %1").arg(a);
    }
    return o;
}

QString StartOptions::helpText(const QString& program)
{
    return QStringLiteral(
               "Usage: %1 [--play FILE.DB] [--record FILE.DB] [--web [ADDR:]PORT]\n"
               "Display and control station of the Orvantis forward-looking imaging sonar.\n"
               "\n"
               "Options:\n"
               "  --play FILE.DB     open FILE.DB for playback at start-up, as the playback\n"
               "                     button's dialog would\n"
               "  --record FILE.DB   record the incoming data stream into FILE.DB from start-up\n"
               "                     until the window closes or the operator stops it; files\n"
               "                     continue in FILE_1.DB, FILE_2.DB, ... every 500 MiB\n"
               "  --web [ADDR:]PORT  serve the live picture to browsers at PORT (on every\n"
               "                     address of the machine, or only on ADDR); kept in the\n"
               "                     settings like the display tab's switch. The address\n"
               "                     with its access token is printed on standard output\n"
               "  -h, --help         show this text and exit\n"
               "\n"
               "Qt's own options (-platform, -style, ...) are accepted as well. An unknown\n"
               "option or a file that cannot be used ends the program with status 2.\n")
        .arg(program);
}

void StartOptions::apply(InformationCenter* center) const
{
    if (!center)
        return;
    // The browser view is set up first, then recording, then playback. Each step runs only if its
    // field was given.
    if (!webListen.isEmpty()) {
        center->setWebViewListen(webListen);
        center->setWebViewOn(true);
    }
    if (!recordPath.isEmpty()) {
        const QString url = QUrl::fromLocalFile(recordPath).toString();
        qCDebug(lcInterface).noquote() << "保存文件：" << url;
        Q_EMIT center->sigSaveFile(url);
    }
    if (!playPath.isEmpty()) {
        const QString url = QUrl::fromLocalFile(playPath).toString();
        qCDebug(lcInterface).noquote() << "回放文件：" << url;
        Q_EMIT center->sigReadFile(url);
    }
}
