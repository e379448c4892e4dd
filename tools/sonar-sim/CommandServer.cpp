/*
 * Serves the simulated head's command port over TCP. CommandServer creates one CommandSession for
 * each accepted socket, numbered from 1. Each session appends incoming bytes to a buffer, skips
 * stray bytes up to the next "CMD", cuts whole frames with CommandFrames::split and hands each one
 * to handle. handle logs the frame and applies the SimOptions fault switches for silence, ignored
 * codes and refused codes. It then answers queries from HeadState or applies the command to it and
 * replies OK, optionally after a timer delay; a session deletes itself when its socket
 * disconnects.
 */
#include "CommandServer.h"

#include "CommandFrames.h"
#include "HeadState.h"
#include "SimLog.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace CommandFrames;

namespace {
const QByteArray kOk("OK\n", 3);
const QByteArray kRefused("ERR", 3);
// Upload frames are logged by their first bytes only.
constexpr int kLoggedUploadBytes = 8;
constexpr int kLoggedJunkBytes = 32;
} // namespace

// The session becomes the socket's parent, so the socket is destroyed with it; the clock started
// here stamps every log line with milliseconds since the connection.
CommandSession::CommandSession(int id, QTcpSocket* socket, HeadState& state,
                               const SimOptions& options, QObject* parent)
    : QObject(parent), m_id(id), m_socket(socket), m_state(state), m_options(options)
{
    m_clock.start();
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    log("connect", QStringLiteral("from %1:%2")
                       .arg(socket->peerAddress().toString())
                       .arg(socket->peerPort()));
    connect(socket, &QTcpSocket::readyRead, this, &CommandSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        log("closed", QString());
        // deleteLater is used because this lambda runs inside a signal emitted by the socket the
        // session owns.
        deleteLater();
    });
}

void CommandSession::log(const char* what, const QString& text) const
{
    QString line = QStringLiteral("%1 c=%2 t=%3").arg(QLatin1String(what)).arg(m_id).arg(m_clock.elapsed());
    if (!text.isEmpty())
        line += QLatin1Char(' ') + text;
    simLog(line);
}

// With --stall-upload the head stops reading in the middle of an upload; the
// socket buffers no more, so the station's sends stall as on a hung head.
bool CommandSession::stallsUpload()
{
    if (m_stalled)
        return true;
    // Stalls only when the option is set, the buffer starts exactly at a header, that header's
    // code is an upload, and at least stallUploadAfter bytes have arrived; with 1000, for example,
    // a 5000-byte upload stalls on the first read that brings the buffer to 1000 bytes or more.
    if (m_options.stallUploadAfter < 0 || m_buffer.size() < kHeaderSize || findHeader(m_buffer) != 0
        || !isUpload(uint8_t(m_buffer[3])) || m_buffer.size() < m_options.stallUploadAfter)
        return false;
    m_stalled = true;
    // A one-byte read buffer stops Qt from draining the kernel socket, so the kernel buffer fills
    // up and the station's sends stall.
    m_socket->setReadBufferSize(1);
    log("note", QStringLiteral("upload stalled after %1 bytes").arg(m_buffer.size()));
    return true;
}

void CommandSession::onReadyRead()
{
    // Once stalled, the session reads nothing more for the rest of the connection.
    if (m_stalled)
        return;
    m_buffer.append(m_socket->readAll());
    if (stallsUpload())
        return;
    for (;;) {
        const int at = findHeader(m_buffer);
        if (at != 0) {
            // Bytes that do not start a frame: keep a possible partial "CMD".
            const int drop = at < 0 ? std::max<int>(0, int(m_buffer.size()) - 2) : at;
            if (drop == 0)
                return;
            log("junk", drop <= kLoggedJunkBytes
                            ? hexBytes(m_buffer.left(drop))
                            : QStringLiteral("%1 ... (%2 bytes)").arg(hexBytes(m_buffer.left(kLoggedJunkBytes))).arg(drop));
            m_buffer.remove(0, drop);
            continue;
        }
        const Split s = split(m_buffer);
        // NeedMore leaves the partial frame in the buffer until the next readyRead completes it.
        if (s.status == Status::NeedMore)
            return;
        if (s.status == Status::Malformed) {
            log("junk", QStringLiteral("%1 (upload length out of range)").arg(hexBytes(m_buffer.left(s.length))));
            // Only the eight header and length bytes are removed; the loop then searches the rest
            // of the buffer for the next "CMD".
            m_buffer.remove(0, s.length);
            continue;
        }
        const QByteArray frame = m_buffer.left(s.length);
        m_buffer.remove(0, s.length);
        handle(frame, s.knownCode);
    }
}

void CommandSession::handle(const QByteArray& frame, bool knownCode)
{
    const auto code = uint8_t(frame[3]);
    if (isUpload(code))
        log("rx", QStringLiteral("%1 ... (%2 bytes)").arg(hexBytes(frame.left(kLoggedUploadBytes))).arg(frame.size()));
    else
        log("rx", hexBytes(frame));
    ++m_frames;

    // m_frames counts every complete frame, so with silentAfter 3 the fourth and later frames are
    // still logged but get no answer and no state change.
    if (m_options.silentAfter >= 0 && m_frames > m_options.silentAfter) {
        log("note", QStringLiteral("silent"));
        return;
    }
    if (m_options.ignoreCodes.contains(code)) {
        log("note", QStringLiteral("code %1 ignored").arg(code));
        return;
    }
    // Refused codes are answered with ERR and never reach the head state.
    if (m_options.refuseCodes.contains(code)) {
        reply(kRefused, m_options.ackDelayMs);
        return;
    }
    if (!knownCode)
        log("note", QStringLiteral("unknown code %1, read as byte+real").arg(code));

    switch (code) {
    case VersionQuery:
        reply(m_state.versionReply(), m_options.ackDelayMs);
        return;
    case ParamQuery:
        reply(m_state.parameterBlock(), m_options.ackDelayMs);
        return;
    case ReceiverUpdate:
    case AppUpdate:
        // The station does not read an answer to an upload; one would be
        // taken as the acknowledgement of its next command.
        log("note", QStringLiteral("upload of %1 file bytes").arg(frame.size() - 8));
        return;
    default:
        break;
    }

    // apply changes the head state and may return a note, which is logged before the OK.
    const QString note = m_state.apply(frame);
    if (!note.isEmpty())
        log("note", note);
    reply(kOk, m_options.ackDelayMs);

    // Compass calibration and pressure zero send a second answer after the OK: the code byte, a
    // zero byte, then OK or ERR, each with its own delay option.
    if (code == CompassCalibration) {
        QByteArray r;
        r.append(char(CompassCalibration)).append('\0').append(m_options.compassFails ? kRefused : kOk);
        reply(r, m_options.compassDelayMs);
    } else if (code == PressureZero) {
        QByteArray r;
        r.append(char(PressureZero)).append('\0').append(kOk);
        reply(r, m_options.pressureDelayMs);
    }
}

void CommandSession::reply(const QByteArray& bytes, int delayMs)
{
    // The bytes are captured by value so that a delayed send still has them; the state check
    // covers a station that disconnected before the timer fired.
    auto send = [this, bytes] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        log("tx", hexBytes(bytes));
        m_socket->write(bytes);
        m_socket->flush();
    };
    // The timer uses this session as its context, so a delayed reply is dropped if the session is
    // deleted first.
    if (delayMs <= 0)
        send();
    else
        QTimer::singleShot(delayMs, this, send);
}

CommandServer::CommandServer(HeadState& state, const SimOptions& options, QObject* parent)
    : QObject(parent), m_state(state), m_options(options), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &CommandServer::onNewConnection);
}

bool CommandServer::listen()
{
    return m_server->listen(m_options.bindAddress, m_options.commandPort);
}

quint16 CommandServer::port() const
{
    return m_server->serverPort();
}

void CommandServer::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several; each
    // session is parented to the server.
    while (QTcpSocket* s = m_server->nextPendingConnection())
        new CommandSession(m_nextId++, s, m_state, m_options, this);
}
