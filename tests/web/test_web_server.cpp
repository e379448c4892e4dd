// The browser view's server, hub and access rules, over loopback with
// clients in this process: request handling as a table, the token, the
// viewer limit, a viewer that sends data, and the hand-out of frames to a
// fast and a slow viewer.
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WebAccess.h"
#include "WebFrameHub.h"
#include "WebView.h"
#include "WebViewRequest.h"
#include "WebViewServer.h"
#include "Wait.h"

namespace {

// Every server in this file is made with this token, and every request meant to be let in carries
// it; it has the 32 characters that WebAccess::makeToken is checked to produce.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// A server on a free loopback port.
struct Running {
    std::unique_ptr<WebViewServer> server = std::make_unique<WebViewServer>(kToken);
    quint16 port = 0;

    Running()
    {
        // The connection to listening lasts only as long as this local context object, so it is
        // dropped when the constructor returns; the port arrives through the signal and stays 0 if
        // listening never reports, which each test checks with ASSERT_NE.
        QObject context;
        QObject::connect(server.get(), &WebViewServer::listening, &context, [this](quint16 p) { port = p; });
        WebListen where;
        where.address = QHostAddress::LocalHost;
        server->listen(where);
        waitUntil([this] { return port != 0; });
    }
    // Takes a token so a test can open the same endpoint with a wrong one; the default is the
    // server's own.
    QUrl ws(const QString& token = kToken) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=%2").arg(port).arg(token));
    }
};

// Sends raw bytes, returns all the server answers before it closes.
QByteArray exchange(quint16 port, const QByteArray& request)
{
    // The reply is gathered until the server closes the connection; if it never does, waitUntil
    // gives up and whatever arrived so far is returned. A failed connect returns a text with no
    // CRLF, which statusLine turns into an empty line.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return "no connection";
    socket.write(request);
    QByteArray answer;
    waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    // Bytes that came in together with the close are read once more here.
    return answer + socket.readAll();
}

QByteArray statusLine(const QByteArray& answer)
{
    // With no CRLF, indexOf gives -1 and left returns an empty array, so an empty answer and an
    // answer without a line end both read as an empty status, the table's "closed without an
    // answer".
    return answer.left(answer.indexOf("\r\n"));
}

// A frame as the hub would make it, of about `bytes` incompressible bytes.
WebFramePtr frame(quint64 sequence, int bytes)
{
    // The message is filled with random words seeded by the sequence, so the same sequence always
    // gives the same bytes; its first 8 bytes are then overwritten with the sequence in
    // little-endian, so bytes must be at least 8, and a multiple of 4 to be filled to the end.
    auto f = std::make_shared<WebFrame>();
    f->sequence = sequence;
    f->message.resize(bytes);
    QRandomGenerator(quint32(sequence)).fillRange(reinterpret_cast<quint32*>(f->message.data()), bytes / 4);
    qToLittleEndian<quint64>(sequence, f->message.data());
    return f;
}

quint64 sequenceOf(const QByteArray& message)
{
    // Reads back the 8-byte little-endian sequence that frame() puts at the start; the message
    // must hold at least 8 bytes.
    return qFromLittleEndian<quint64>(message.constData());
}

} // namespace

TEST(WebViewRequestTest, ParsesOrRefusesHeads)
{
    using S = WebViewRequest::State;
    struct Case {
        const char* name;
        QByteArray bytes;
        S state;
        const char* path;
        const char* token;
        bool webSocket;
    };
    // The filler alone is kMaxHeadBytes long, so the whole head is over the limit even though it
    // ends properly.
    const QByteArray huge = "GET / HTTP/1.1\r\nX: " + QByteArray(WebViewRequest::kMaxHeadBytes, 'a') + "\r\n\r\n";
    QByteArray manyLines = "GET / HTTP/1.1\r\n";
    // The loop runs kMaxHeaderLines + 1 times, one header line past the limit.
    for (int i = 0; i <= WebViewRequest::kMaxHeaderLines; ++i)
        manyLines += "X: 1\r\n";
    manyLines += "\r\n";
    // The token is percent-decoded ("ab%20c" gives "ab c"), Upgrade is matched regardless of case
    // and found inside a Connection list, and Upgrade without Connection still parses but is not a
    // WebSocket request. "huge and unfinished" has no line end at all and is still TooLarge, so
    // the size limit applies before the head is complete.
    const std::vector<Case> cases = {
        {"page", "GET /?token=ab%20c HTTP/1.1\r\nHost: x\r\n\r\n", S::Ok, "/", "ab c", false},
        {"websocket", "GET /ws?token=t HTTP/1.1\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n\r\n",
         S::Ok, "/ws", "t", true},
        {"upgrade without connection", "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", S::Ok, "/ws", "", false},
        {"still arriving", "GET / HTTP/1.1\r\nHost:", S::Incomplete, "", "", false},
        {"garbage", QByteArray("\x16\x03\x01\x02\x00", 5), S::Bad, "", "", false},
        {"no version", "GET /\r\n\r\n", S::Bad, "", "", false},
        {"wrong version", "GET / HTTP/2.0\r\n\r\n", S::Bad, "", "", false},
        {"relative path", "GET index.html HTTP/1.1\r\n\r\n", S::Bad, "", "", false},
        {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", S::Bad, "", "", false},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\r\n\r\n", S::Bad, "", "", false},
        {"control byte in path", QByteArray("GET /\x01 HTTP/1.1\r\n\r\n"), S::Bad, "", "", false},
        {"huge header", huge, S::TooLarge, "", "", false},
        {"huge and unfinished", QByteArray(WebViewRequest::kMaxHeadBytes, 'G'), S::TooLarge, "", "", false},
        {"too many lines", manyLines, S::TooLarge, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WebViewRequest r = WebViewRequest::parse(c.bytes);
        // The states are compared as ints, so a mismatch prints as a number.
        EXPECT_EQ(int(r.state), int(c.state));
        // Path, token and the WebSocket flag are checked only for heads that parsed.
        if (c.state != S::Ok)
            continue;
        EXPECT_EQ(r.path, QString::fromLatin1(c.path));
        EXPECT_EQ(r.token, QString::fromLatin1(c.token));
        EXPECT_EQ(r.webSocket, c.webSocket);
    }
}

TEST(WebAccessTest, TokenViewersAndListenAddress)
{
    const QString made = WebAccess::makeToken();
    EXPECT_EQ(made.size(), 32);
    EXPECT_NE(made, WebAccess::makeToken());

    WebAccess access(kToken);
    EXPECT_TRUE(access.tokenMatches(kToken));
    // Each of these differs from the right token: empty, one character short, one character long,
    // and one character changed.
    for (const QString& wrong : {QString(), kToken.left(31), kToken + "0", QString(kToken).replace(0, 1, "1")})
        EXPECT_FALSE(access.tokenMatches(wrong)) << qPrintable(wrong);
    EXPECT_FALSE(WebAccess(QString()).tokenMatches(QString())) << "no token, no entry";

    // kMaxViewers admissions succeed, the next one fails, and one release frees exactly one place.
    for (int i = 0; i < WebAccess::kMaxViewers; ++i)
        EXPECT_TRUE(access.admit());
    EXPECT_FALSE(access.admit());
    access.release();
    EXPECT_TRUE(access.admit());

    struct Case {
        const char* text;
        bool ok;
        const char* address;
        quint16 port;
    };
    // A port alone means every address; IPv6 with a port needs brackets, so "::1:80" and "[::1]80"
    // are refused, as are port 0, ports above 65535, host names and an empty text.
    const Case cases[] = {
        {"8090", true, "", 8090},
        {"127.0.0.1:9000", true, "127.0.0.1", 9000},
        {"[::1]:9000", true, "::1", 9000},
        {"0", false, "", 0},
        {"65536", false, "", 0},
        {"host:80", false, "", 0},
        {"::1:80", false, "", 0},
        {"[::1]80", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        WebListen l;
        QString error;
        EXPECT_EQ(WebListen::parse(QString::fromLatin1(c.text), &l, &error), c.ok) << c.text;
        if (!c.ok) {
            // Every refusal must come with a reason.
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        EXPECT_EQ(l.port, c.port);
        if (*c.address)
            EXPECT_EQ(l.address, QHostAddress(QString::fromLatin1(c.address)));
        else
            EXPECT_EQ(l.address, QHostAddress(QHostAddress::Any)) << "a port alone listens everywhere";
    }
}

TEST(WebViewServerTest, AnswersRequestsAsATable)
{
    Running r;
    ASSERT_NE(r.port, 0);
    const QByteArray t = kToken.toLatin1();
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray status; // empty: the connection is closed without an answer
    };
    // "dot dot" carries no token yet gets 404, not 401, so an unknown path is answered before the
    // token is looked at; the garbage request is built with an explicit length because it contains
    // a zero byte.
    const std::vector<Case> cases = {
        {"page", "GET /?token=" + t + " HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"script", "GET /app.js?token=" + t + " HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"page without token", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
        {"script with wrong token", "GET /app.js?token=x HTTP/1.1\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
        {"websocket without token",
         "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         "HTTP/1.1 401 Unauthorized"},
        {"state", "GET /state?token=" + t + " HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"unknown path", "GET /etc/passwd?token=" + t + " HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"dot dot", "GET /../app.js HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"post", "POST /?token=" + t + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed"},
        {"body on get", "GET /?token=" + t + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 413 Content Too Large"},
        {"ws path without upgrade", "GET /ws?token=" + t + " HTTP/1.1\r\n\r\n", "HTTP/1.1 426 Upgrade Required"},
        {"garbage", QByteArray("\x00\xff\x13garbage\r\n\r\n", 14), "HTTP/1.1 400 Bad Request"},
        {"huge header", "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusLine(exchange(r.port, c.request)), c.status);
    }
    // The page carries the token on to its own files.
    const QByteArray page = exchange(r.port, "GET /?token=" + t + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(page.contains("app.js?token=" + t));
    // The page without a token still has a body: the 401 answer carries a page marked with the
    // refused state.
    EXPECT_TRUE(exchange(r.port, "GET / HTTP/1.1\r\n\r\n").contains("data-state=\"refused\""));
    // Still serving after all that.
    EXPECT_EQ(statusLine(exchange(r.port, "HEAD /?token=" + t + " HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
}

TEST(WebViewServerTest, AdmitsEightViewersRefusesTheNinthAndClosesOneThatSends)
{
    Running r;
    ASSERT_NE(r.port, 0);
    std::vector<std::unique_ptr<QWebSocket>> viewers;
    // Fills every viewer place with the right token.
    for (int i = 0; i < WebAccess::kMaxViewers; ++i) {
        viewers.push_back(std::make_unique<QWebSocket>());
        viewers.back()->open(r.ws());
    }
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& v : viewers) {
            if (v->state() != QAbstractSocket::ConnectedState)
                return false;
        }
        return true;
    }));
    EXPECT_EQ(r.server->viewers(), WebAccess::kMaxViewers);

    // The ninth: refused before the handshake, and the page learns why.
    QWebSocket ninth;
    // With all places taken the ninth connection is dropped, and while the places stay full /state
    // answers 503 instead of 200.
    ninth.open(r.ws());
    ASSERT_TRUE(waitUntil([&] { return ninth.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(statusLine(exchange(r.port, "GET /state?token=" + kToken.toLatin1() + " HTTP/1.1\r\n\r\n")),
              "HTTP/1.1 503 Service Unavailable");

    // A viewer that sends anything is closed as a policy violation.
    QWebSocket* talker = viewers.front().get();
    // Any message from a viewer, whatever it says, ends with close code PolicyViolated.
    talker->sendTextMessage(QStringLiteral("start"));
    ASSERT_TRUE(waitUntil([&] { return talker->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(talker->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    // Its place is free again.
    ASSERT_TRUE(waitUntil([&] { return r.server->viewers() == WebAccess::kMaxViewers - 1; }));
    // Back at kMaxViewers - 1 after the talker left, so this one takes the freed place and the
    // count is full again.
    QWebSocket again;
    again.open(r.ws());
    EXPECT_TRUE(waitUntil([&] { return again.state() == QAbstractSocket::ConnectedState; }));

    // A wrong token never becomes a viewer.
    QWebSocket stranger;
    stranger.open(r.ws(QStringLiteral("nope")));
    ASSERT_TRUE(waitUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));
    // The count is still the full kMaxViewers, so the wrong-token connection never took a place.
    EXPECT_EQ(r.server->viewers(), WebAccess::kMaxViewers);
}

TEST(WebViewServerTest, FastViewerGetsTheNewestSlowViewerHoldsAtMostOneFrame)
{
    Running r;
    ASSERT_NE(r.port, 0);
    QWebSocket fast;
    std::vector<quint64> received;
    // Each binary message is recorded by its sequence; a text message is recorded as 0, which
    // after any frame breaks the is_sorted check below.
    QObject::connect(&fast, &QWebSocket::binaryMessageReceived,
                     [&](const QByteArray& m) { received.push_back(sequenceOf(m)); });
    QObject::connect(&fast, &QWebSocket::textMessageReceived, [&](const QString&) { received.push_back(0); });
    fast.open(r.ws());

    // The slow viewer: a handshake, then it never reads.
    QTcpSocket slow;
    // A one-byte read buffer and no reads after the handshake, so data for this viewer backs up in
    // the system buffers and then in the server.
    slow.setReadBufferSize(1);
    slow.connectToHost(QHostAddress::LocalHost, r.port);
    ASSERT_TRUE(waitUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }));
    // A hand-written upgrade request on a plain socket, so that nothing ever reads what the server
    // sends back.
    slow.write("GET /ws?token=" + kToken.toLatin1()
               + " HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] {
        // Both the fast client and the raw one must count as viewers before frames go out.
        return fast.state() == QAbstractSocket::ConnectedState && r.server->viewers() == 2;
    }));

    // Far more than the system's socket buffers hold for the slow one.
    constexpr int kFrames = 150;
    // 150 frames of 512 KiB each, about 75 MiB offered to the slow viewer.
    constexpr int kBytes = 512 * 1024;
    qint64 mostBacklog = 0;
    for (int i = 1; i <= kFrames; ++i) {
        r.server->publishFrame(frame(quint64(i), kBytes));
        // Paced by the fast viewer, so that it can show it gets every frame
        // it can take; the bound only keeps a stalled run finite.
        waitUntil([&] { return !received.empty() && received.back() >= quint64(i); }, 2000);
        // The largest backlog seen over the run, sampled after each frame.
        mostBacklog = std::max(mostBacklog, r.server->backlog());
    }
    ASSERT_TRUE(waitUntil([&] { return !received.empty() && received.back() == kFrames; }));
    // More than 75 of the 150 frames.
    EXPECT_GT(received.size(), size_t(kFrames / 2)) << "the fast viewer is not held back by the slow one";
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end())) << "never an older frame after a newer one";
    // One 512 KiB frame per viewer, with 64 bytes to spare.
    EXPECT_LE(mostBacklog, qint64(kBytes) + 64) << "at most one frame waits in the station per viewer";
    // Had every frame reached both viewers, framesSent would be 300; staying below it shows the
    // slow viewer skipped frames.
    EXPECT_LT(r.server->framesSent(), quint64(2 * kFrames)) << "the slow viewer skipped frames";
}

TEST(WebFrameHubTest, EncodesOncePerPictureOnlyWhileWatchedKeepsTheLastNewestWins)
{
    WebFrameHub hub;
    std::vector<QByteArray> frames;
    QObject context;
    // Queued to a context in this thread, so frames are appended only when this thread processes
    // its events.
    QObject::connect(&hub, &WebFrameHub::frameReady, &context, [&](const WebFramePtr& f) { frames.push_back(f->message); },
                     Qt::QueuedConnection);
    // These values come back out of the frame's JSON below: 2.5 as pixelsPerMetre and the true as
    // mirrorHor.
    ViewGeometry g{400, 300, 200, 276, 2.5, 120, true, false};

    // Pictures differ only in width, which the frame's JSON reports as imageWidth, so each frame
    // can be traced to its picture.
    auto picture = [](int width) {
        QImage image(width, 300, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        return image;
    };
    // Whatever the hub's thread was asked to do before this has been done.
    auto drained = [&] { QMetaObject::invokeMethod(&hub, [] {}, Qt::BlockingQueuedConnection); };
    // Not watched: nothing is encoded, but the picture is kept...
    hub.submitImage(picture(390));
    hub.submitGeometry(g);
    // A blocking queued call returns only after the hub's thread has run every earlier queued
    // call; it would deadlock if the hub lived in this thread.
    drained();
    EXPECT_EQ(hub.encodedFrames(), 0u);

    // ...for the first viewer, who gets it without waiting for a new frame
    // (a station playing nothing keeps its picture).
    hub.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 1; }));
    // A frame is a 4-byte little-endian length n, then n bytes of JSON, then the JPEG; this first
    // frame is the 390-wide picture kept from before activation.
    EXPECT_EQ(QJsonDocument::fromJson(frames.front().mid(4, int(qFromLittleEndian<quint32>(frames.front().constData()))))
                  .object()["imageWidth"]
                  .toInt(),
              390);

    VoDovuzidEVE::packageInfo info;
    info.maxDist = 30;
    info.yaw = 12.5f;
    // The name comes back as head.device and the yaw as head.heading.
    std::memcpy(info.deviceName, "OrvDemo", 7);
    hub.submitInfo(info);
    // The picture waits for its geometry (which may come first, too).
    hub.submitImage(picture(400));
    drained();
    // Still one: the 400-wide picture has no geometry after it yet, so it is not encoded.
    EXPECT_EQ(hub.encodedFrames(), 1u);
    hub.submitGeometry(g);
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 2; }));

    const QByteArray m = frames.back();
    const quint32 n = qFromLittleEndian<quint32>(m.constData());
    const QJsonObject d = QJsonDocument::fromJson(m.mid(4, int(n))).object();
    EXPECT_EQ(d["imageWidth"].toInt(), 400);
    EXPECT_EQ(d["geometry"].toObject()["pixelsPerMetre"].toDouble(), 2.5);
    EXPECT_TRUE(d["geometry"].toObject()["mirrorHor"].toBool());
    EXPECT_EQ(d["head"].toObject()["device"].toString(), QStringLiteral("OrvDemo"));
    EXPECT_EQ(d["head"].toObject()["heading"].toDouble(), 12.5);
    const QImage decoded = QImage::fromData(m.mid(4 + int(n)), "JPEG");
    ASSERT_FALSE(decoded.isNull());
    // The centre of the 400 by 300 picture, where the flat colour must survive JPEG within 8 per
    // channel.
    const QColor c = decoded.pixelColor(200, 150);
    EXPECT_NEAR(c.green(), 200, 8);
    EXPECT_NEAR(c.red(), 10, 8);

    // A burst faster than the encoder: later pictures replace waiting ones,
    // and the last one is always encoded.
    for (int w = 401; w <= 460; ++w) {
        hub.submitImage(picture(w));
        hub.submitGeometry(g);
    }
    ASSERT_TRUE(waitUntil([&] {
        if (frames.size() < 3)
            return false;
        const QByteArray& last = frames.back();
        const quint32 k = qFromLittleEndian<quint32>(last.constData());
        return QJsonDocument::fromJson(last.mid(4, int(k))).object()["imageWidth"].toInt() == 460;
    }));
    // Two earlier frames plus at most one per picture of the burst: 2 + 60 = 62.
    EXPECT_LE(hub.encodedFrames(), 62u);
}

TEST(WebViewTest, AddressAndQrCode)
{
    WebListen local;
    local.address = QHostAddress(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(WebView::urlFor(local, 8090, QStringLiteral("abc")), QStringLiteral("http://127.0.0.1:8090/?token=abc"));
    local.address = QHostAddress(QStringLiteral("::1"));
    // An IPv6 address is put in brackets in the URL.
    EXPECT_EQ(WebView::urlFor(local, 80, QStringLiteral("t")), QStringLiteral("http://[::1]:80/?token=t"));

    const QImage qr = WebView::qrCode(QStringLiteral("http://10.0.0.1:8090/?token=") + kToken, 3);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.width(), qr.height());
    EXPECT_EQ(qr.pixelColor(0, 0), QColor(Qt::white)) << "quiet zone";
    // At 3 pixels per module and the QR standard's four-module quiet zone, the finder pattern's
    // first dark pixel sits at 12,12.
    EXPECT_EQ(qr.pixelColor(4 * 3, 4 * 3), QColor(Qt::black)) << "finder pattern's corner";
}
