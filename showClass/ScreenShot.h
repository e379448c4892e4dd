#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QQuickWindow;

// Still pictures as PNG files in "./OrvShot": grabs of the main window for
// the interface, and the naming and saving that the frame screenshots of the
// image pipeline share with them. No state.
class ScreenShot : public QObject
{
    Q_OBJECT

public:
    explicit ScreenShot(QObject* parent = nullptr);

    // "./OrvShot/OrvShot_<local date and time with milliseconds>.PNG".
    static QString timestampedPath();
    // Writes `image` as PNG (whatever the suffix), creating the folder.
    static bool save(const QImage& image, const QString& path);
    // The tip line for a picture saved at `path`, or for a failure to save one.
    static QString tipText(const QString& path, bool saved);

public Q_SLOTS:
    // Both return the path of the saved picture, or an empty text when it
    // could not be written.
    QString shotScreen(QQuickWindow* rootWin);
    // "./OrvShot/<inFileName>_<n>.png" with the smallest n not taken yet.
    QString shotScreenWithName(QQuickWindow* rootWin, QString inFileName);

    // For the interface: tipText of a slot's result.
    QString tipFor(const QString& savedPath) const;
};
