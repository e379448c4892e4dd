#pragma once

#include <QString>

// Names and safe writing of the files an export makes from a recording (EVD,
// MP4): the output lies beside the recording, is written under a temporary
// name and gets its final name only once it is complete, so that an export
// that fails or is stopped never leaves a file that looks whole, and the
// recording itself is never the output.
namespace ExportFile {

// The output beside a recording: a ".DB" suffix in any letter case is
// replaced by `suffix`, any other name gets `suffix` appended
// ("a/survey.DB" -> "a/survey.evd", "a/run" -> "a/run.evd").
QString outputName(const QString& recording, const QString& suffix);

// A conversion's progress signal (0 to 1) also carries its final report, so
// that the interface's row learns of every end, not only of a full pie:
// progress stays at or below kProgressBeforeEnd until the outputs are whole
// and in place, then comes kReportDone when a recording gave its output, or
// kReportFailed when none did. Each recording without an output is reported
// on its own, with the reason, for a tip.
constexpr double kProgressBeforeEnd = 0.98;
constexpr double kReportDone = 1.0;
constexpr double kReportFailed = -1.0;

} // namespace ExportFile

// An output being written under a temporary name (the final name followed by
// a suffix) until commit() renames it into place, replacing an older file of
// that name. Dropped uncommitted, the temporary file is removed.
class PendingOutput
{
public:
    PendingOutput() = default;
    PendingOutput(const QString& finalPath, const QString& tempSuffix);
    ~PendingOutput();
    PendingOutput(PendingOutput&& other) noexcept;
    PendingOutput& operator=(PendingOutput&& other) noexcept;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool isActive() const { return !m_temp.isEmpty(); }
    const QString& finalPath() const { return m_final; }
    const QString& tempPath() const { return m_temp; }

    // Gives the written file its final name; false with the system's reason.
    // The caller has closed the file.
    bool commit(QString* error = nullptr);
    // Removes the temporary file (closed by the caller).
    void discard();

private:
    QString m_final;
    QString m_temp;
};
