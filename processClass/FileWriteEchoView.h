#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "packageInfo.h"

class FrameAssembler;

// EVD export: converts recordings (".DB") into EVD files, the XML-framed
// echo-data files of the Echoview analysis software; every completed frame
// becomes one ping of samples in decibels. The interface's request runs in a
// thread of its own, one file after another, with progress over all files;
// convertFile() does one file on the calling thread for tools without an
// interface. The exporter assembles frames itself and never touches the
// packet ring.
class FileWriteEchoView : public QObject
{
    Q_OBJECT

public:
    static constexpr int kResampledBeams = 768;

    struct Result {
        bool ok = false;
        QString output;     // the EVD file (its final name)
        QString error;      // why it failed, for the operator
        uint64_t pings = 0; // frames written as pings
    };
    // Bytes of the recording read so far, after every ping.
    using Progress = std::function<void(uint64_t bytesRead)>;

    explicit FileWriteEchoView(QObject* parent = nullptr);
    ~FileWriteEchoView() override;

    // Converts one recording into the EVD file beside it. Returns as soon as
    // `keepGoing` turns false; an output that is not complete is removed.
    // One conversion at a time per object.
    Result convertFile(const QString& recording, const Progress& progress, const std::atomic<bool>& keepGoing);

    // True from an accepted request until its thread has been joined.
    bool isConverting() const { return m_running || m_worker; }

    // Beam angles in degrees of a fan of `opening` degrees resampled into
    // kResampledBeams beams.
    static std::array<double, kResampledBeams> beamAngles(double opening);

public Q_SLOTS:
    // File URL texts from the interface's dialog (or plain paths).
    void fDBToEvd(QStringList inFileList);

Q_SIGNALS:
    // 0 to 1 over all files of the request, from the worker thread; then its
    // final report (see ExportFile::kReportDone) from the object's thread,
    // when a new request is accepted again.
    void sigEvdTransformProcess(double inProcess);
    // One recording of a request ended: its EVD file, or why it has none.
    // From the worker thread, before the final report.
    void sigEvdFileDone(QString inFileName, QString outFileName, QString inError);

private:
    void work(QStringList files);
    void finishWorker();
    // Writes one frame as a ping; false when the frame is skipped.
    bool fWriteFrame(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    // Bilinear resampling of the W x H image in m_image into 768 beams by H samples of m_ping.
    void resample(int W, int H, double opening);
    // The samples of m_ping, B x S, turned into 20 log10(v) in place.
    void toDecibels(std::size_t count);
    bool writeText(const char* text, std::size_t length);
    void noteWriteFailure();

    std::atomic<bool> m_running{false};
    std::unique_ptr<std::thread> m_worker;
    // The request's final report, set by the worker as it ends and sent by
    // finishWorker after the join.
    std::optional<double> m_finalReport;

    // Used by the conversion only (the worker thread, or convertFile's caller).
    std::unique_ptr<FrameAssembler> m_assembler;
    std::FILE* m_out = nullptr;
    bool m_writeFailed = false;
    QString m_writeError;
    std::unique_ptr<float[]> m_ping;
    std::unique_ptr<float[]> m_image;
};
