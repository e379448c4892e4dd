/*
 * Serves the browser view from its own thread. A QTcpServer accepts connections, each socket's
 * request head is peeked and parsed, and serve() answers with the page's files or the /state
 * probe, or, after the token check and taking a viewer's place, hands the socket to a
 * QWebSocketServer. The public publish methods queue their work onto the server's thread, where
 * setNewest and setStatus push to the viewers. sendNewest only sends a frame to a viewer whose
 * socket has nothing left to write, and bytesWritten brings the next one. m_framesSent and
 * m_backlog are atomics so that other threads can read them.
 */
#include "WebViewServer.h"

#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <utility>

#include "OrvLog.h"
#include "WebViewRequest.h"

namespace {

// Status-line text for the codes answer() is given; any other code gets "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

QByteArray resource(const QString& name)
{
    // Files come from the Qt resource system under :/web/; a file that cannot be opened gives an
    // empty body, so the answer still goes out with Content-Length 0.
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One served file: the exact decoded path it answers, its resource name and its Content-Type.
struct Served {
    const char* path;
    const char* file;
    const char* type;
};

// The page's files; the page itself also answers "/".
constexpr Served kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
};

} // namespace

WebViewServer::WebViewServer(const QString& token)
    : m_thread(new QThread)
    , m_access(token)
{
    // Registered so that frames can travel in queued calls and signals between threads.
    qRegisterMetaType<WebFramePtr>("WebFramePtr");
    m_thread->setObjectName(QStringLiteral("web-server"));
    m_thread->start();
    // From here every slot and queued lambda of this object runs on m_thread.
    moveToThread(m_thread);
}

// The cleanup runs on the server's thread and blocks the caller until it is done, so the object
// must not be destroyed from that thread itself.
WebViewServer::~WebViewServer()
{
    // The sockets belong to the server's thread: closed there, then the
    // thread ends.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Taken out of the member first, so that m_viewers is already empty while the sockets
            // are torn down.
            const QHash<QWebSocket*, Viewer> viewers = std::exchange(m_viewers, {});
            for (auto it = viewers.begin(); it != viewers.end(); ++it) {
                // Held as a QPointer: if deleting the WebSocket also destroys its TCP socket, the
                // pointer becomes null and the second delete does nothing.
                const QPointer<QTcpSocket> under = it->tcp;
                it.key()->disconnect(this);
                it.key()->abort();
                delete it.key();
                delete under.data();
            }
            // Kept as QPointers in case deleting the WebSocket server destroys the sockets it was
            // handling; only those still alive are deleted.
            QList<QPointer<QTcpSocket>> handshaking;
            for (QTcpSocket* s : std::exchange(m_handshaking, {})) {
                s->disconnect(this);
                handshaking.append(s);
            }
            delete m_ws;
            m_ws = nullptr;
            for (const QPointer<QTcpSocket>& s : handshaking)
                delete s.data();
            delete m_tcp;
            m_tcp = nullptr;
            // Whatever is still parented here, such as sockets still sending their head, is
            // deleted on this thread.
            const QList<QObject*> rest = children();
            qDeleteAll(rest);
            // Detached so that the object can finish being destroyed on the caller's thread after
            // the thread ends.
            moveToThread(nullptr);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void WebViewServer::listen(const WebListen& where)
{
    // `where` is captured by value and used on the server's thread.
    QMetaObject::invokeMethod(this, [this, where] { startListening(where); }, Qt::QueuedConnection);
}

void WebViewServer::publishFrame(const WebFramePtr& frame)
{
    // Each frame is queued in order; setNewest replaces the one before, so a viewer only ever gets
    // the newest frame at the moment it can take one.
    QMetaObject::invokeMethod(this, [this, frame] { setNewest(frame); }, Qt::QueuedConnection);
}

void WebViewServer::publishStatus(const QByteArray& json)
{
    QMetaObject::invokeMethod(this, [this, json] { setStatus(json); }, Qt::QueuedConnection);
}

void WebViewServer::startListening(const WebListen& where)
{
    // The servers are created on the first listen and reused by later ones.
    if (!m_tcp) {
        m_tcp = new QTcpServer(this);
        connect(m_tcp, &QTcpServer::newConnection, this, &WebViewServer::onNewConnection);
        // This WebSocket server never listens itself; it only takes sockets passed to
        // handleConnection().
        m_ws = new QWebSocketServer(QStringLiteral("orvstation"), QWebSocketServer::NonSecureMode, this);
        connect(m_ws, &QWebSocketServer::newConnection, this, &WebViewServer::onWebSocket);
    }
    if (!m_tcp->listen(where.address, where.port)) {
        const QString error = m_tcp->errorString();
        qCWarning(lcWeb).noquote() << "网页查看无法监听" << where.address.toString() << where.port << ":" << error;
        emit failed(error);
        return;
    }
    // The actual port, which is the system's choice when port 0 was asked for.
    emit listening(m_tcp->serverPort());
}

void WebViewServer::onNewConnection()
{
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        // Only sockets still sending their head count: with 32 pending, a 33rd connection is
        // aborted at once.
        if (m_pending >= kMaxPendingRequests) {
            ORV_LOG_REPEATED(lcWeb, QtDebugMsg, QStringLiteral("网页查看：等待中的请求过多，连接已关闭"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_pending;
        socket->setParent(this);
        // The timer is a child of the socket and dies with it; answer() restarts it, so the same
        // limit also covers the reply.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(kHeadTimeoutMs);
        // Marks the socket as counted in m_pending. Both the head handling and the disconnect
        // clear the mark, so the count drops only once.
        socket->setProperty("orvPending", true);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket->property("orvPending").toBool()) {
                socket->setProperty("orvPending", false);
                --m_pending;
            }
        });
    }
}

void WebViewServer::onRequestData(QTcpSocket* socket)
{
    // Data that arrives after the head was handled is ignored.
    if (!socket->property("orvPending").toBool())
        return;
    // Peeked, not read: a WebSocket's handshake is read again by the
    // WebSocket server.
    const QByteArray head = socket->peek(WebViewRequest::kMaxHeadBytes);
    const WebViewRequest request = WebViewRequest::parse(head);
    if (request.state == WebViewRequest::State::Incomplete)
        return;
    // From here the socket no longer counts as pending, whatever the answer.
    socket->setProperty("orvPending", false);
    --m_pending;
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    switch (request.state) {
    case WebViewRequest::State::TooLarge:
        ORV_LOG_REPEATED(lcWeb, QtDebugMsg, QStringLiteral("网页查看：请求头过大"));
        answer(socket, 431, "text/plain", "request head too large\n", false);
        return;
    case WebViewRequest::State::Bad:
        ORV_LOG_REPEATED(lcWeb, QtDebugMsg, QStringLiteral("网页查看：无效请求"));
        answer(socket, 400, "text/plain", "bad request\n", false);
        return;
    default:
        serve(socket, request);
    }
}

void WebViewServer::serve(QTcpSocket* socket, const WebViewRequest& request)
{
    // HEAD gets the same headers, including the body's length, but no body.
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        ORV_LOG_REPEATED(lcWeb, QtDebugMsg, QStringLiteral("网页查看：不支持的方法 ") + QString::fromLatin1(request.method));
        answer(socket, 405, "text/plain", "only GET\n", false);
        return;
    }
    if (request.hasBody) {
        answer(socket, 413, "text/plain", "no body expected\n", false);
        return;
    }
    const Served* file = nullptr;
    // The paths in kFiles are distinct, so at most one entry matches.
    for (const Served& f : kFiles) {
        if (request.path == QLatin1String(f.path))
            file = &f;
    }
    const bool ws = request.path == QLatin1String("/ws");
    const bool state = request.path == QLatin1String("/state");
    // Unknown paths get 404 before the token is checked.
    if (!file && !ws && !state) {
        ORV_LOG_REPEATED(lcWeb, QtDebugMsg, QStringLiteral("网页查看：未知路径 ") + request.path.left(80));
        answer(socket, 404, "text/plain", "not found\n", head);
        return;
    }
    if (!m_access.tokenMatches(request.token)) {
        ORV_LOG_REPEATED(lcWeb, QtInfoMsg, QStringLiteral("网页查看：拒绝了没有有效令牌的请求"));
        // A refused request for the page gets refused.html as HTML; other paths get plain text.
        if (file && QByteArray(file->file) == "index.html")
            answer(socket, 401, file->type, resource(QStringLiteral("refused.html")), head);
        else
            answer(socket, 401, "text/plain", "access token missing or wrong\n", head);
        return;
    }
    if (state) {
        // What the page asks after its WebSocket closed: may it come back?
        const bool full = m_access.viewers() >= WebAccess::kMaxViewers;
        answer(socket, full ? 503 : 200, "text/plain", full ? "full\n" : "ok\n", head);
        return;
    }
    if (ws) {
        if (!request.webSocket) {
            answer(socket, 426, "text/plain", "WebSocket expected\n", head);
            return;
        }
        // admit() takes a place before the handshake, and every later path gives it back exactly
        // once.
        if (!m_access.admit()) {
            ORV_LOG_REPEATED(lcWeb, QtInfoMsg, QStringLiteral("网页查看：观看者已满，拒绝新的观看者"));
            answer(socket, 503, "text/plain", "too many viewers\n", false);
            return;
        }
        emit viewersChanged(m_access.viewers());
        // From here the WebSocket server reads the socket. Its place is given
        // back when the handshake fails or, once it is a viewer, when the
        // viewer leaves.
        socket->disconnect();
        // The head timer is connected with the socket as receiver, so disconnect() left it.
        // Without deleting it, the timer would still abort the WebSocket.
        qDeleteAll(socket->findChildren<QTimer*>());
        m_handshaking.insert(socket);
        // While the socket is still in m_handshaking, its close releases the place here. Once
        // onWebSocket has removed it, remove() returns false and the viewer's own handler releases
        // the place.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (!m_handshaking.remove(socket))
                return;
            m_access.release();
            emit viewersChanged(m_access.viewers());
            socket->deleteLater();
        });
        m_ws->handleConnection(socket);
        return;
    }
    // `file` is non-null here, because the /ws and /state paths have already returned.
    QByteArray body = resource(QString::fromLatin1(file->file));
    // The page's own files carry the token on, so that the page needs no
    // cookie and no script to load them.
    body.replace("@TOKEN@", request.token.toLatin1());
    answer(socket, 200, file->type, body, head);
}

void WebViewServer::answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                           bool headOnly)
{
    // For example, "HTTP/1.1 404 Not Found\r\n".
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    reply += "Content-Type: " + type + "\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    reply += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    if (!headOnly)
        reply += body;
    // Whatever else the client sent is not read; a client that does not
    // take the answer is cut off like one that does not send its head.
    socket->readAll();
    // Gives the reply the full kHeadTimeoutMs to be taken before the socket is aborted.
    for (QTimer* timer : socket->findChildren<QTimer*>())
        timer->start(kHeadTimeoutMs);
    socket->write(reply);
    // Closes once the reply is written; the disconnect then deletes the socket through the
    // deleteLater connected in onNewConnection.
    socket->disconnectFromHost();
}

void WebViewServer::onWebSocket()
{
    while (QWebSocket* viewer = m_ws->nextPendingConnection()) {
        viewer->setParent(this);
        // The view is read-only: whatever a viewer sends ends its connection.
        viewer->setMaxAllowedIncomingFrameSize(1024);
        viewer->setMaxAllowedIncomingMessageSize(1024);
        auto refuse = [viewer] {
            ORV_LOG_REPEATED(lcWeb, QtInfoMsg, QStringLiteral("网页查看：观看者发送了数据，连接已关闭"));
            viewer->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("read-only"));
        };
        connect(viewer, &QWebSocket::textMessageReceived, this, refuse);
        connect(viewer, &QWebSocket::binaryMessageReceived, this, refuse);
        // Once the socket has taken its bytes, the newest frame, if newer, goes out and the
        // backlog is measured again.
        connect(viewer, &QWebSocket::bytesWritten, this, [this, viewer] {
            sendNewest(viewer);
            updateBacklog();
        });
        // Its connection: the admitted one with the same peer.
        QPointer<QTcpSocket> tcp;
        // QWebSocketServer gives back only the QWebSocket, so the TCP socket is found by peer
        // address and port. If none matches, tcp stays null and remove() changes nothing.
        for (QTcpSocket* s : std::as_const(m_handshaking)) {
            if (s->peerPort() == viewer->peerPort() && s->peerAddress() == viewer->peerAddress())
                tcp = s;
        }
        m_handshaking.remove(tcp.data());
        connect(viewer, &QWebSocket::disconnected, this, [this, viewer] {
            // The lookup makes a second disconnect, or one after m_viewers was emptied, release
            // nothing.
            const auto it = m_viewers.find(viewer);
            if (it == m_viewers.end())
                return;
            const QPointer<QTcpSocket> under = it->tcp;
            m_viewers.erase(it);
            m_access.release();
            qCInfo(lcWeb) << "网页查看：观看者离开，现有" << m_access.viewers();
            emit viewersChanged(m_access.viewers());
            viewer->deleteLater();
            if (under)
                under->deleteLater();
        });
        // lastSent 0 means any frame with a higher sequence is sent to the new viewer.
        m_viewers.insert(viewer, Viewer{0, tcp});
        qCInfo(lcWeb).noquote() << "网页查看：新观看者" << viewer->peerAddress().toString() << "，现有"
                                << m_access.viewers();
        // The status goes first, then the newest frame.
        if (!m_status.isEmpty())
            viewer->sendTextMessage(QString::fromUtf8(m_status));
        sendNewest(viewer);
    }
}

void WebViewServer::setNewest(const WebFramePtr& frame)
{
    m_newest = frame;
    // Viewers still writing are skipped here and catch up on bytesWritten.
    for (auto it = m_viewers.begin(); it != m_viewers.end(); ++it)
        sendNewest(it.key());
    updateBacklog();
}

void WebViewServer::updateBacklog()
{
    // The largest unsent amount over all viewers; 0 when there are none.
    qint64 most = 0;
    for (auto it = m_viewers.begin(); it != m_viewers.end(); ++it)
        most = std::max(most, it.key()->bytesToWrite());
    m_backlog.store(most);
}

void WebViewServer::sendNewest(QWebSocket* viewer)
{
    auto it = m_viewers.find(viewer);
    // Sends only a newer sequence: with lastSent 7 and a newest frame of 7, nothing is sent.
    if (it == m_viewers.end() || !m_newest || it->lastSent >= m_newest->sequence)
        return;
    // Still writing the last one: this viewer gets whatever is newest when
    // it is done (bytesWritten).
    if (viewer->bytesToWrite() > 0)
        return;
    it->lastSent = m_newest->sequence;
    viewer->sendBinaryMessage(m_newest->message);
    m_framesSent.fetch_add(1);
}

void WebViewServer::setStatus(const QByteArray& json)
{
    // An unchanged status is not resent; new viewers get it in onWebSocket.
    if (json == m_status)
        return;
    m_status = json;
    // Unlike frames, status messages are sent whatever the viewer still has to write.
    for (auto it = m_viewers.begin(); it != m_viewers.end(); ++it)
        it.key()->sendTextMessage(QString::fromUtf8(json));
}
