#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

#include "WebAccess.h"
#include "WebFrameHub.h"

class QTcpServer;
class QTcpSocket;
class QThread;
class QWebSocket;
class QWebSocketServer;

// The browser view's server, in a thread of its own: the page and its files
// over HTTP, the pictures and the station's state over a WebSocket, all
// read-only. Every request needs the access token; a WebSocket needs a free
// viewer's place, checked before the handshake is answered. Each viewer gets
// the newest frame whenever its socket has taken the one before, so a slow
// viewer skips frames and holds at most one in the station.
class WebViewServer : public QObject
{
    Q_OBJECT
public:
    // Requests whose head has not arrived after this long are closed.
    static constexpr int kHeadTimeoutMs = 10000;
    // Connections still sending their head; more are closed at once.
    static constexpr int kMaxPendingRequests = 32;

    // Starts its thread and moves itself there.
    explicit WebViewServer(const QString& token);
    ~WebViewServer() override;

    // Thread-safe; the answer comes as listening() or failed().
    void listen(const WebListen& where);
    // Thread-safe: the newest frame, and the station's state as a JSON text
    // message sent to every viewer when it changes and to each new one.
    void publishFrame(const WebFramePtr& frame);
    void publishStatus(const QByteArray& json);

    int viewers() const { return m_access.viewers(); }
    quint64 framesSent() const { return m_framesSent.load(); }
    // The most bytes any viewer has waiting in the station (not yet taken
    // by the system's socket): at most about one frame.
    qint64 backlog() const { return m_backlog.load(); }

Q_SIGNALS:
    // The bound port (the one asked for, or the system's choice for 0).
    void listening(quint16 port);
    void failed(QString error);
    void viewersChanged(int viewers);

private:
    struct Viewer {
        quint64 lastSent = 0;
        QPointer<QTcpSocket> tcp; // the connection under it
    };

    void startListening(const WebListen& where);
    void onNewConnection();
    void onRequestData(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body, bool headOnly);
    void serve(QTcpSocket* socket, const struct WebViewRequest& request);
    void onWebSocket();
    void sendNewest(QWebSocket* viewer);
    void setNewest(const WebFramePtr& frame);
    void setStatus(const QByteArray& json);
    void updateBacklog();

    QThread* m_thread;
    WebAccess m_access;
    QTcpServer* m_tcp = nullptr;
    QWebSocketServer* m_ws = nullptr;
    int m_pending = 0;
    QHash<QWebSocket*, Viewer> m_viewers;
    // Admitted connections whose WebSocket handshake is not done yet.
    QSet<QTcpSocket*> m_handshaking;
    WebFramePtr m_newest;
    QByteArray m_status;
    std::atomic<quint64> m_framesSent{0};
    std::atomic<qint64> m_backlog{0};
};
