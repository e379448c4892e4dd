#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

#include "WebAccess.h"

class WebFrameHub;
class WebViewServer;

// The browser view as one piece: the encoder and the server, joined so that
// each encoded frame goes to the server and nothing is encoded while no
// viewer watches. Made when the operator turns the view on, deleted when he
// turns it off.
class WebView : public QObject
{
    Q_OBJECT
public:
    WebView(const QString& token, int quality);
    ~WebView() override;

    // Binds and starts serving; the answer comes as started() or failed().
    void start(const WebListen& where);

    // Shared, so that a frame worker in the middle of handing a picture over
    // keeps the hub alive while the view is being deleted.
    const std::shared_ptr<WebFrameHub>& hub() const { return m_hub; }
    const std::shared_ptr<WebViewServer>& server() const { return m_server; }

    // The address to give viewers: the bound address, or for "every address"
    // the machine's first non-loopback IPv4 address.
    static QString urlFor(const WebListen& where, quint16 port, const QString& token);
    // The URL as a QR code, a black-on-white picture with a quiet zone,
    // `scale` pixels a module; null when the text does not fit.
    static QImage qrCode(const QString& text, int scale);

Q_SIGNALS:
    void started(QString url);
    void failed(QString error);

private:
    QString m_token;
    WebListen m_where;
    std::shared_ptr<WebFrameHub> m_hub;
    std::shared_ptr<WebViewServer> m_server;
};
