#pragma once
// Shared by the fuzz targets: the Qt application they need, a silent log, and
// the framing that cuts one input into several messages.

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

} // namespace fuzz
