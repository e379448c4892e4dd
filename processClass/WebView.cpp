/*
 * Joins a WebFrameHub and a WebViewServer through direct connections. Each encoded frame goes
 * straight to the server's publishFrame(), and each change in the viewer count turns encoding on
 * or off, so nothing is encoded while nobody watches. The lambdas capture shared pointers, so hub
 * and server stay alive through a call running on another thread. Once the server listens, the
 * view builds the viewer URL and announces it in the log, on standard output and through
 * started().
 */
#include "WebView.h"

#include <QNetworkInterface>

#include <algorithm>
#include <cstdio>

#include <qrencode.h>

#include "OrvLog.h"
#include "WebFrameHub.h"
#include "WebViewServer.h"

WebView::WebView(const QString& token, int quality)
    : m_token(token)
    , m_hub(std::make_shared<WebFrameHub>())
    , m_server(std::make_shared<WebViewServer>(token))
{
    m_hub->setQuality(quality);
    // These copies, not this, are captured below, so each connection keeps its target alive by
    // itself.
    std::shared_ptr<WebViewServer> server = m_server;
    std::shared_ptr<WebFrameHub> hub = m_hub;
    // Both direct: each call only hands the work to the other's thread.
    connect(hub.get(), &WebFrameHub::frameReady, this,
            [server](const WebFramePtr& f) { server->publishFrame(f); }, Qt::DirectConnection);
    connect(server.get(), &WebViewServer::viewersChanged, this,
            [hub](int viewers) { hub->setActive(viewers > 0); }, Qt::DirectConnection);
    // Reads m_where, which start() sets before it asks the server to listen.
    connect(server.get(), &WebViewServer::listening, this, [this](quint16 port) {
        const QString url = urlFor(m_where, port, m_token);
        // Once, and on standard output too: a station started with --web on
        // a machine without a display is reached through this line.
        qCInfo(lcWeb).noquote() << "网页查看已启动：" << url;
        std::fprintf(stdout, "orvstation: browser view at %s\n", qPrintable(url));
        std::fflush(stdout);
        emit started(url);
    });
    connect(server.get(), &WebViewServer::failed, this, &WebView::failed);
}

WebView::~WebView()
{
    // Cut the two apart first; a call under way holds its own reference.
    disconnect(m_hub.get(), nullptr, this, nullptr);
    // With both disconnected, no signal from the hub or the server reaches this view's lambdas
    // while its members are being destroyed.
    disconnect(m_server.get(), nullptr, this, nullptr);
}

void WebView::start(const WebListen& where)
{
    m_where = where;
    m_server->listen(where);
}

QString WebView::urlFor(const WebListen& where, quint16 port, const QString& token)
{
    QHostAddress host = where.address;
    // A browser cannot use a wildcard bind address, so the first non-loopback IPv4 address is used
    // instead; with none, the URL names 127.0.0.1.
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6) {
        host = QHostAddress::LocalHost;
        for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                host = a;
                break;
            }
        }
    }
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(host.toString())
        : host.toString();
    return QStringLiteral("http://%1:%2/?token=%3").arg(name).arg(port).arg(token);
}

QImage WebView::qrCode(const QString& text, int scale)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits at error-correction level M.
    // Null means the text does not fit or encoding failed.
    QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    constexpr int kQuiet = 4;
    // Four white modules on each side form the quiet zone: a 25-module code at scale 4 gives (25 +
    // 8) × 4 = 132 pixels square.
    const int modules = code->width + 2 * kQuiet;
    QImage image(modules * scale, modules * scale, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module byte marks a dark module.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                uchar* line = image.scanLine((y + kQuiet) * scale + dy);
                std::fill_n(line + (x + kQuiet) * scale, scale, uchar(0));
            }
        }
    }
    QRcode_free(code);
    return image;
}
