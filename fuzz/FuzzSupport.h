#pragma once
// Shared by the fuzz targets: the Qt application they need, a silent log, the
// state model, ring, frame worker and video conversion built once, the framing that cuts one
// input into several messages, and recording files made from an input. Every
// target's LLVMFuzzerInitialize is the one in FuzzSupport.cpp.

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DisplaySettings.h"
#include "InformationCenter.h"
#include "Mp4Conversion.h"
#include "PacketRing.h"
#include "Processing.h"
#include "RecordingFile.h"

namespace fuzz {

// An offscreen GUI application (the image pipeline draws text), once per
// process, and a log that goes nowhere: the log statements still run, their
// output would only slow the fuzzer down.
inline void initialiseQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    new QGuiApplication(argc, argv);
}

// The display settings of the targets that draw frames: a small display.
inline DisplaySettings smallDisplay()
{
    DisplaySettings s;
    s.showWidth = 160;
    s.showHeight = 120;
    return s;
}

// The state model (for playback and the headers of shown frames), packet
// ring, frame worker and video conversion of the targets that draw frames,
// on a small display. Built once per process: with their large buffers,
// building them per input under AddressSanitizer would take a second.
struct Pipeline {
    Pipeline()
    {
        proc->post(smallDisplay());
        mp4->post(smallDisplay());
    }
    InformationCenter info;
    std::unique_ptr<PacketRing> ring = std::make_unique<PacketRing>();
    std::unique_ptr<Processing> proc = std::make_unique<Processing>(ring.get());
    std::unique_ptr<Mp4Conversion> mp4 = std::make_unique<Mp4Conversion>();
};

inline Pipeline& pipeline()
{
    initialiseQt();
    static Pipeline p;
    return p;
}

// Reads an input as consecutive messages, each a little-endian 16-bit length
// and that many bytes; the last one takes what is left.
class Chunks
{
public:
    Chunks(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool next(const uint8_t*& chunk, std::size_t& length, std::size_t maxLength)
    {
        if (m_pos + 2 > m_size)
            return false;
        length = std::size_t(m_data[m_pos]) | std::size_t(m_data[m_pos + 1]) << 8;
        m_pos += 2;
        if (length > maxLength)
            length = maxLength;
        if (length > m_size - m_pos)
            length = m_size - m_pos;
        chunk = m_data + m_pos;
        m_pos += length;
        return true;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A recording file (".DB") made from an input: after a first byte of flags,
// records in Chunks framing, each zero-filled to the record size as the
// recorder stores datagrams; flag bit 0 leaves the last record short (a
// partial packet at the end, as an interrupted copy leaves). Written as
// `name` into a folder of the process's own; returns its path.
inline QString writeRecording(const uint8_t* data, std::size_t size, const QString& name)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    std::vector<uint8_t> bytes;
    if (size > 0) {
        Chunks records(data + 1, size - 1);
        const uint8_t* record = nullptr;
        std::size_t length = 0;
        std::size_t padding = 0; // of the last record
        while (records.next(record, length, RecordingFile::kPacketSize)) {
            padding = RecordingFile::kPacketSize - length;
            bytes.insert(bytes.end(), record, record + length);
            bytes.resize(bytes.size() + padding, 0);
        }
        if (data[0] & 0x01)
            bytes.resize(bytes.size() - padding);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort(); // the fuzzer's own folder: nothing to test without it
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

} // namespace fuzz
