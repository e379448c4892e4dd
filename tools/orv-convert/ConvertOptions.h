#pragma once

#include <QString>
#include <QStringList>

// The command line of orv-convert: a command, recordings and options.
struct ConvertOptions {
    enum class Command { Info, Evd, Mp4, Images, Nc };

    Command command = Command::Info;
    QStringList files;
    QString imageFormat = QStringLiteral("png");
    QString imageFolder = QStringLiteral("outImage");
    int deflateLevel = 1; // of the nc command
    bool h264 = false;    // mp4 in H.264 rather than MPEG-4 part 2
    bool quiet = false;
    bool verbose = false;
    bool help = false;

    // Parses argv without the program name; false with the reason in *error
    // for a usage error.
    static bool parse(const QStringList& args, ConvertOptions& out, QString* error);
    static QString usage();
};
