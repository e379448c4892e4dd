#pragma once

#include "SimOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

class HeadState;
class QTcpServer;
class QTcpSocket;

// One station connection on the command port: splits the byte stream into
// frames, logs each one, applies it to the head state and answers.
class CommandSession : public QObject {
    Q_OBJECT
public:
    CommandSession(int id, QTcpSocket* socket, HeadState& state, const SimOptions& options,
                   QObject* parent = nullptr);

private:
    void onReadyRead();
    bool stallsUpload();
    void handle(const QByteArray& frame, bool knownCode);
    void reply(const QByteArray& bytes, int delayMs);
    void log(const char* what, const QString& text) const;

    const int m_id;
    QTcpSocket* m_socket;
    HeadState& m_state;
    const SimOptions& m_options;
    QElapsedTimer m_clock;
    QByteArray m_buffer;
    int m_frames = 0;
    bool m_stalled = false;
};

// Listens on the command port and gives every connection its own session.
class CommandServer : public QObject {
    Q_OBJECT
public:
    CommandServer(HeadState& state, const SimOptions& options, QObject* parent = nullptr);

    bool listen();
    quint16 port() const;

private:
    void onNewConnection();

    HeadState& m_state;
    const SimOptions& m_options;
    QTcpServer* m_server;
    int m_nextId = 1;
};
