#pragma once

#include <QString>
#include <QUrl>

// File names from the interface's file dialogs arrive as file URL texts
// ("file:///home/op/survey.DB", percent-encoded). They are converted with
// QUrl::toLocalFile; cutting the first 8 characters off would leave a
// relative path on Linux ("home/op/...") and keep the percent-encoding. A text that is not a file URL is taken as a local path
// already (command line, tests).
inline QString localPathFromFileUrl(const QString& text)
{
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(text).toLocalFile();
    return text;
}
