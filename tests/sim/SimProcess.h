#pragma once

#include <MxForwardCMD.h>
#include <packageInfo.h>

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <vector>

// The simulator as a child process on loopback with system-chosen ports.
class SimProcess {
public:
    explicit SimProcess(const QStringList& args);
    ~SimProcess();

    bool started() const { return m_started; }
    quint16 discoveryPort() const { return m_discoveryPort; }
    quint16 commandPort() const { return m_commandPort; }

    // Waits until a log line matches; returns the match (invalid on time-out).
    QRegularExpressionMatch waitForLine(const QRegularExpression& re, int timeoutMs = 3000);
    // Every log line seen so far (after reading what is pending).
    QStringList lines();
    // SIGTERM, then waits; returns the exit code (-1 when it did not exit normally).
    int terminate();
    // Waits for the process to end by itself.
    int waitForExit(int timeoutMs);

private:
    void readPending();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    bool m_started = false;
    quint16 m_discoveryPort = 0;
    quint16 m_commandPort = 0;
};

// A command frame: "CMD", the code and the payload bytes.
QByteArray cmdFrame(VoDovuzidEVE::MfCMDInfo code, const QByteArray& payload = {});
QByteArray le16(uint16_t v);
QByteArray le32(uint32_t v);
QByteArray le64(uint64_t v);
QByteArray f32(float v);

float readF32(const QByteArray& b, int off);
uint32_t readU32(const QByteArray& b, int off);
uint16_t readU16(const QByteArray& b, int off);

// One reassembled frame: the header of its last packet and the payload
// placed by packet index (offset = packSerialNum x numPerRow x bytes per
// sample x rowNumPerPack).
struct AssembledFrame {
    VoDovuzidEVE::packageInfo header;
    QByteArray payload;
    int packetsSeen = 0;
};

// Receives datagrams on a bound UDP socket until a complete frame (all
// packNumPerFrame packets of one frame number, the frame's first packet
// seen) is in, or the time runs out.
bool receiveFrame(class QUdpSocket& socket, AssembledFrame& out, int timeoutMs = 5000);
