#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include "VideoFileWriter.h"

class QQuickWindow;

// Films the main window into an MP4 file beside a recording while it is
// being written: a timer grabs the window ten times a second. The frame size
// is the window's when filming starts; later sizes are fitted into it.
class OpenCVCreateVideo : public QObject
{
    Q_OBJECT

public:
    explicit OpenCVCreateVideo(QObject* parent = nullptr);
    ~OpenCVCreateVideo() override;

public Q_SLOTS:
    // inFileName: the file URL text (or path) of the recording; the video is
    // name.mp4 beside name.DB. With a video already open only the window is
    // replaced and the same file goes on. False when the writer cannot open.
    bool fCreateVideoCtx(QString inFileName, QQuickWindow* rootWin);
    void fWriteFrame();
    // Finishes the video and stops filming.
    void fReleaseVideoCtx();

private:
    static constexpr int kFrameRate = 10;
    QTimer m_timer;
    VideoFileWriter m_writer;
    QPointer<QQuickWindow> m_window;
};
