#pragma once

#include <QString>
#include <QStringList>

class InformationCenter;

// The station's command line:
//   orvstation [--play FILE.DB] [--record FILE.DB] [--web [ADDR:]PORT] [--help]
// --play opens FILE.DB for playback at start-up as the playback button's
// dialog would; --record starts recording the incoming stream into FILE.DB
// at start-up (until the window closes or the operator stops it); --web
// turns the browser view on at [ADDR:]PORT and keeps that in the settings, as
// the display tab's switch does.
struct StartOptions {
    QString playPath;   // absolute, or empty
    QString recordPath; // absolute, or empty
    QString webListen;  // "[ADDR:]PORT", or empty
    bool help = false;
    // Set when the command line is wrong; the station then prints it on
    // stderr and exits with status 2 before any window opens.
    QString error;

    // Parses arguments (the program name first). With strict false, words
    // the station does not know are skipped: before the application object
    // exists they may be Qt's own options (-platform offscreen).
    static StartOptions parse(const QStringList& arguments, bool strict);
    static QString helpText(const QString& program);

    // Sends the requests the file dialogs would send: sigSaveFile, then
    // sigReadFile, each with the file's URL text; turns the browser view on.
    void apply(InformationCenter* center) const;
};
