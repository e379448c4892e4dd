#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "DisplaySettings.h"
#include "FrameAssembler.h"
#include "FrameComposer.h"
#include "FrameFormer.h"
#include "VideoFileWriter.h"
#include "WhileThread.h"

// Recording-to-video conversion: reads recordings, forms every frame as for
// the display, draws its overlays and texts, and encodes it into name.mp4
// beside name.DB. With its own former and composer, so that the live
// display's mixing and canvases are left as they were.
//
// Runs on its own thread once started; tools without a worker thread call
// fMp4Step themselves until isConvertingMp4() turns false (start() must not
// have been called then).
class Mp4Conversion : public QObject, public WhileThread
{
    Q_OBJECT

public:
    explicit Mp4Conversion(QObject* parent = nullptr);
    ~Mp4Conversion() override;

    void run() override;

    // One pass of the conversion: a packet, or the opening or closing of a
    // recording.
    void fMp4Step();
    bool isConvertingMp4() const { return m_mp4Mode; }
    // The queue to the encoder thread for the recording being converted or
    // last converted: who waited for whom (see VideoFileWriter).
    VideoFileWriter::QueueStats encoderQueue() const { return m_writer.queueStats(); }

public Q_SLOTS:
    // Takes file URL texts or paths; refused while a conversion runs.
    void fStartMp4(const QStringList& inFileName);
    // Ends the conversion at once and removes the unfinished video (on the
    // conversion's thread when it runs, at its next pass).
    void fStopMp4();
    // The codec of the next conversion; H.264 falls back to MPEG-4 with a tip
    // when no encoder is installed.
    void setCodec(VideoFileWriter::Codec codec) { m_codec = codec; }
    // Display settings for the frames still to encode; callable from any thread.
    void post(const DisplaySettings& settings);

Q_SIGNALS:
    // The conversion of one recording ended: its video, or why it has none.
    void sigMp4FileDone(QString inFileName, QString outFileName, QString inError);
    // Progress from 0 to 1, then ExportFile's final report.
    void sigProgress(double ratio);
    void sigTips(QString text);
    // The interface is paused while a conversion runs.
    void sigPauseWindow(bool paused);

private:
    struct State;
    void stopNow();
    bool openCurrent();
    void finishVideo(const QString& error);
    void nextRecording();
    double ratio();
    // Composes a formed frame and queues it for the encoder.
    void encode(const QImage& formed, const VoDovuzidEVE::packageInfo& header);
    // Opens the current recording's video for frames of `size` unless open;
    // false (and the recording abandoned) when it cannot be.
    bool openWriter(const QSize& size, const VoDovuzidEVE::packageInfo& header);
    void takeSettings();

    std::unique_ptr<State> m_state;
    std::atomic<bool> m_mp4Mode{false};
    std::atomic<bool> m_stopRequested{false};
    VideoFileWriter::Codec m_codec = VideoFileWriter::Codec::Mpeg4Part2;

    std::mutex m_settingsLock;
    DisplaySettings m_pendingSettings;
    bool m_settingsPending = false;

    FrameFormer m_former;
    FrameComposer m_composer{FrameComposer::Output::Video};
    // Kept from one recording and conversion to the next: the assembler's
    // slots (made by the first recording, reset for each) and the writer's
    // ring of frames are not allocated and faulted in again each time.
    std::unique_ptr<FrameAssembler> m_assembler;
    VideoFileWriter m_writer;
};
