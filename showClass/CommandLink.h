#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include "MxForwardCMD.h"
#include "TcpReceiver.h"

class QSocketNotifier;

// The link's answer to one request.
struct LinkAnswer {
    VoDovuzidEVE::MfCMDRet ret = VoDovuzidEVE::RetNotConnected;
    // The link's number of the connection the request ran on; 0 for none.
    quint64 connection = 0;
    // Connect: the command socket and the local end of the connection.
    TYPE_SOCKET socket = ~TYPE_SOCKET(0);
    QString localIp;
    quint16 localPort = 0;
    // Query: the reply, zero-filled to the client's reply size.
    QByteArray reply;
    // Upload: the file could not be read.
    bool unreadable = false;
};
Q_DECLARE_METATYPE(LinkAnswer)

// The command channel on a thread of its own, so that no wait for the head
// (an acknowledgement, a connection, an upload) ever holds up the window.
// The station talks to it by queued requests, carried out one after the
// other in the order they were made, and it answers each by `answered` with
// the request's ticket.
//
// It owns the command client and is the only reader of the command socket:
// during a command the client reads the acknowledgement; between commands
// the link reads whatever else the head sends (version text, calibration and
// zeroing results) and hands it to its TcpReceiver.
class CommandLink : public QObject
{
    Q_OBJECT
public:
    using Command = std::function<VoDovuzidEVE::MfCMDRet(VoDovuzidEVE::MxForwardCMD&)>;

    // Uploads go out in pieces of this size; a piece that cannot be handed
    // to the socket within the piece limit ends the upload.
    static constexpr qint64 kUploadPiece = 65536;
    static constexpr int kUploadPieceLimitMs = 5000;

    CommandLink();
    // Carries out what was asked before (an upload in progress is cut short),
    // closes the connection and stops the thread.
    ~CommandLink() override;

    // Lives in the link's thread; its signals arrive queued elsewhere.
    TcpReceiver* replies() const { return m_replies; }

    // Requests; callable from any thread. Each returns its ticket.
    // Connects anew (the current connection is closed first); an empty
    // hostIp lets the system choose the local interface.
    quint64 connectTo(const QString& sonarIp, quint16 port, const QString& hostIp);
    quint64 command(Command command);
    // A query frame; the reply comes in LinkAnswer::reply.
    quint64 query(VoDovuzidEVE::MfCMDInfo code);
    // A frame the client does not build, written as it is; no reply is read.
    quint64 writeFrame(const QByteArray& frame);
    // Reads the file and sends "CMD", code, the frame length (file size + 8)
    // and the file, reporting uploadProgress after every piece.
    quint64 upload(const QString& path, quint8 code);

    // Closes the connection numbered `connection` if it is still the current
    // one, so that a late answer of an old connection cannot close a new one.
    void close(quint64 connection);
    void closeCurrent();

    void setUploadPieceLimit(int ms) { m_pieceLimitMs = ms; }

signals:
    void answered(quint64 ticket, LinkAnswer answer);
    void uploadProgress(qint64 sent, qint64 total);

private:
    quint64 post(std::function<LinkAnswer()> job);
    void later(std::function<void()> job);
    LinkAnswer doConnect(const QString& sonarIp, quint16 port, const QString& hostIp);
    LinkAnswer doUpload(const QString& path, quint8 code);
    bool sendInPieces(TYPE_SOCKET socket, const QByteArray& frame);
    LinkAnswer answer(VoDovuzidEVE::MfCMDRet ret) const;
    void closeNow();
    void readReply();

    QThread m_thread;
    std::unique_ptr<VoDovuzidEVE::MxForwardCMD> m_client;
    std::unique_ptr<QSocketNotifier> m_notifier;
    TcpReceiver* m_replies;
    quint64 m_connection = 0;
    quint64 m_connections = 0;
    std::atomic<quint64> m_nextTicket{0};
    std::atomic<int> m_pieceLimitMs{kUploadPieceLimitMs};
    std::atomic<bool> m_finishing{false};
};
