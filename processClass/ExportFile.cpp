/*
 * Derives an export's output path from a recording's path and keeps a temporary file that becomes
 * that output only on commit. PendingOutput treats an empty temporary path as nothing pending, so
 * commit, discard and the destructor then do nothing. Moves hand the temporary path over and leave
 * the source empty, so only one object renames or removes the file.
 */
#include "ExportFile.h"

#include <QFile>

#include <filesystem>
#include <system_error>
#include <utility>

namespace ExportFile {

QString outputName(const QString& recording, const QString& suffix)
{
    // For "a/x.db" (six characters), left(3) keeps "a/x", and suffix ".evd" gives "a/x.evd".
    if (recording.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        return recording.left(recording.size() - 3) + suffix;
    return recording + suffix;
}

} // namespace ExportFile

PendingOutput::PendingOutput(const QString& finalPath, const QString& tempSuffix)
    : m_final(finalPath), m_temp(finalPath + tempSuffix)
{
}

PendingOutput::~PendingOutput()
{
    discard();
}

PendingOutput::PendingOutput(PendingOutput&& other) noexcept
    : m_final(std::move(other.m_final)), m_temp(std::exchange(other.m_temp, QString()))
{
}

PendingOutput& PendingOutput::operator=(PendingOutput&& other) noexcept
{
    if (this != &other) {
        // The file this object still holds is removed before it takes the other's, so it is not
        // left behind.
        discard();
        m_final = std::move(other.m_final);
        m_temp = std::exchange(other.m_temp, QString());
    }
    return *this;
}

bool PendingOutput::commit(QString* error)
{
    if (m_temp.isEmpty())
        return false;
    // std::filesystem::rename replaces an existing file on every platform,
    // atomically where the file system can.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::u8path(m_temp.toStdString()),
                            std::filesystem::u8path(m_final.toStdString()), ec);
    if (ec) {
        if (error)
            *error = QString::fromStdString(ec.message());
        // A failed rename also removes the temporary file, so the object is inactive after any
        // commit.
        discard();
        return false;
    }
    // Emptied so isActive reports false and the destructor's discard leaves the renamed output
    // alone.
    m_temp.clear();
    return true;
}

void PendingOutput::discard()
{
    if (m_temp.isEmpty())
        return;
    QFile::remove(m_temp);
    m_temp.clear();
}
