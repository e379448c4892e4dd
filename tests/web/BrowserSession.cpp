/*
 * Drives a headless Chromium over the DevTools protocol so web tests can load pages, run script,
 * send input and take pictures. start launches the browser, reads its error output until the
 * WebSocket endpoint is printed, connects to it, attaches to the page target in flattened mode and
 * enables the Page and Runtime domains. send numbers each message and waits until the socket
 * handler has stored the reply with that id in m_replies. call adds the page session id, and the
 * other methods are built on it. The destructor aborts the socket and stops the process.
 */
#include "BrowserSession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include "Wait.h"

BrowserSession::~BrowserSession()
{
    // The socket is dropped first. The browser is then asked to exit and killed only if it is
    // still running after kWaitMs.
    m_socket.abort();
    if (m_chromium.state() != QProcess::NotRunning) {
        m_chromium.terminate();
        if (!m_chromium.waitForFinished(kWaitMs)) {
            m_chromium.kill();
            m_chromium.waitForFinished(kWaitMs);
        }
    }
}

bool BrowserSession::available()
{
    // Only checks that an executable named chromium is on the search path.
    return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty();
}

bool BrowserSession::start(QString* error, const QString& language)
{
    // Error output is kept apart because the endpoint line is read from it.
    m_chromium.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the browser choose a free debugging port and print it. The own profile directory
    // keeps the session apart from any other browser data.
    m_chromium.start(QStringLiteral("chromium"),
                     {"--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
                      "--disable-background-networking", "--disable-component-update", "--disable-sync",
                      "--disable-default-apps", "--hide-scrollbars", "--remote-debugging-port=0",
                      "--lang=" + language, "--user-data-dir=" + m_profile.path(), "--window-size=900,1000",
                      "about:blank"});
    QString endpoint;
    QByteArray log;
    const bool listening = waitUntil([&] {
        // The output is gathered across polls because the endpoint line may arrive in pieces. The
        // wait also ends if the process exits, and the error then carries the last 2000 bytes of
        // its output.
        log += m_chromium.readAllStandardError();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("DevTools listening on (ws://\\S+)")).match(QString::fromUtf8(log));
        if (m.hasMatch())
            endpoint = m.captured(1);
        return !endpoint.isEmpty() || m_chromium.state() == QProcess::NotRunning;
    });
    if (!listening || endpoint.isEmpty()) {
        *error = QStringLiteral("chromium did not start: ") + QString::fromUtf8(log.right(2000));
        return false;
    }
    // Only messages with an id are replies; events without one are dropped. Keying replies by id
    // lets send find its own answer whatever order they arrive in.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (o.contains(QLatin1String("id")))
            m_replies[o.value(QLatin1String("id")).toInt()] = o;
    });
    m_socket.open(QUrl(endpoint));
    if (!waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; })) {
        *error = QStringLiteral("no DevTools connection");
        return false;
    }
    QString target;
    // These two calls go to the browser, not the page. If several page targets are listed, the
    // last one is used.
    const QJsonArray targets = send(QStringLiteral("Target.getTargets"), {}, false)
                                   .value(QLatin1String("targetInfos"))
                                   .toArray();
    for (const QJsonValue& t : targets) {
        if (t.toObject().value(QLatin1String("type")).toString() == QLatin1String("page"))
            target = t.toObject().value(QLatin1String("targetId")).toString();
    }
    // Flatten makes page commands travel on this same socket, tagged with the returned session id.
    m_session = send(QStringLiteral("Target.attachToTarget"), {{"targetId", target}, {"flatten", true}}, false)
                    .value(QLatin1String("sessionId"))
                    .toString();
    if (m_session.isEmpty()) {
        *error = QStringLiteral("no page to drive");
        return false;
    }
    call(QStringLiteral("Page.enable"));
    call(QStringLiteral("Runtime.enable"));
    return true;
}

QJsonObject BrowserSession::send(const QString& method, const QJsonObject& params, bool page)
{
    const int id = m_nextId++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (page)
        message.insert(QStringLiteral("sessionId"), m_session);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // Gives an empty object if no reply arrives in time.
    if (!waitUntil([&] { return m_replies.count(id) > 0; }))
        return {};
    // The reply is copied before its entry is erased.
    const QJsonObject reply = m_replies[id];
    m_replies.erase(id);
    // A reply without a result, such as an error, yields an empty object.
    return reply.value(QLatin1String("result")).toObject();
}

QJsonObject BrowserSession::call(const QString& method, const QJsonObject& params)
{
    return send(method, params, true);
}

bool BrowserSession::navigate(const QString& url)
{
    // An empty result means the navigation was not accepted. Otherwise readyState is polled until
    // it reads "complete".
    const bool sent = !call(QStringLiteral("Page.navigate"), {{"url", url}}).isEmpty();
    // Loaded when the document says so.
    return sent && waitUntil([&] { return eval(QStringLiteral("document.readyState")).toString() == "complete"; });
}

QJsonValue BrowserSession::eval(const QString& expression)
{
    // returnByValue makes the result plain JSON, and awaitPromise waits for a promise to settle. A
    // missing value gives an undefined QJsonValue.
    return call(QStringLiteral("Runtime.evaluate"),
                {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}})
        .value(QLatin1String("result"))
        .toObject()
        .value(QLatin1String("value"));
}

void BrowserSession::setViewport(int width, int height, double scale, bool mobile)
{
    call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{"width", width}, {"height", height}, {"deviceScaleFactor", scale}, {"mobile", mobile}});
    // Touch emulation follows the mobile flag, with up to two touch points.
    call(QStringLiteral("Emulation.setTouchEmulationEnabled"), {{"enabled", mobile}, {"maxTouchPoints", 2}});
}

void BrowserSession::pointAt(double x, double y)
{
    // A move with no button pressed, which is enough to hover.
    call(QStringLiteral("Input.dispatchMouseEvent"), {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
}

void BrowserSession::touch(double x, double y)
{
    const QJsonArray points{QJsonObject{{"x", x}, {"y", y}}};
    // A touch start followed by a touch end with no remaining points makes one tap.
    call(QStringLiteral("Input.dispatchTouchEvent"), {{"type", "touchStart"}, {"touchPoints", points}});
    call(QStringLiteral("Input.dispatchTouchEvent"), {{"type", "touchEnd"}, {"touchPoints", QJsonArray()}});
}

QImage BrowserSession::screenshot()
{
    const QString data = call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}})
                             .value(QLatin1String("data"))
                             .toString();
    // The screenshot comes back as base64 PNG. Missing data gives a null image, which
    // saveScreenshot then fails to save.
    return QImage::fromData(QByteArray::fromBase64(data.toLatin1()), "PNG");
}

bool BrowserSession::saveScreenshot(const QString& name)
{
    // Saved under the test artifacts directory; the result is false if writing fails.
    return screenshot().save(QDir(QStringLiteral(ORV_TEST_ARTIFACTS)).filePath(name));
}
