/*
 * Switches the browser view on and off with the model's flag and keeps its choices (on, listen
 * address, quality, token) in the settings store's Display group. Start-up first restores those
 * choices into the model, then connects the change handlers, then starts once, so the restored
 * values are neither written back nor cause extra restarts. Each change writes its own key and
 * restarts the view only where needed. While a view runs, the frame worker feeds it pictures,
 * geometry and headers directly through a shared hub, and the model's connection, playback and
 * frequency changes are published to it as a status message.
 */
#include "MainWindow.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "InformationCenter.h"
#include "OrvLog.h"
#include "Processing.h"
#include "WebFrameHub.h"
#include "WebView.h"
#include "WebViewServer.h"

namespace {

// The browser view's choices are display choices: group "Display" of the
// settings store, where the display tab keeps the others.
constexpr char kGroup[] = "Display";
constexpr char kOn[] = "webView";
constexpr char kListen[] = "webViewListen";
constexpr char kQuality[] = "webViewQuality";
constexpr char kToken[] = "webViewToken";

// Opens a fresh settings store for each write, with the group set, and writes one key.
void keep(const char* key, const QVariant& value)
{
    QSettings store;
    store.beginGroup(QLatin1String(kGroup));
    store.setValue(QLatin1String(key), value);
}

// Returns an empty string when no QR image could be made; otherwise a PNG data URL for the model
// to show.
QString qrDataUrl(const QString& url)
{
    const QImage code = WebView::qrCode(url, 4);
    if (code.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    code.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

void MainWindow::wireWebView()
{
    InformationCenter* center = m_center;
    {
        QSettings store;
        store.beginGroup(QLatin1String(kGroup));
        // Stored listen and quality fall back to the model's current values; the token has no
        // fallback and so is empty when none was stored.
        center->setWebViewListen(store.value(QLatin1String(kListen), center->webViewListen()).toString());
        center->setWebViewQuality(store.value(QLatin1String(kQuality), center->webViewQuality()).toInt());
        center->setWebViewToken(store.value(QLatin1String(kToken)).toString());
        const QVariant on = store.value(QLatin1String(kOn), false);
        // Accepts both a stored boolean and the text "true".
        center->setWebViewOn(on.toBool() || on.toString() == QLatin1String("true"));
    }

    // Removes any running view and clears the shown URL and QR code; with no view, it only clears
    // them.
    auto stop = [this] {
        delete m_webView;
        m_webView = nullptr;
        m_center->setWebViewUrl({});
        m_center->setWebViewQr({});
    };
    // With no view there is nothing to publish; otherwise it sends a compact JSON object with
    // connection, playback and frequency.
    auto publishStatus = [this] {
        if (!m_webView)
            return;
        const QJsonObject status{
            {QStringLiteral("type"), QStringLiteral("status")},
            {QStringLiteral("connected"), m_center->connectStatus() == InformationCenter::Connected},
            {QStringLiteral("playing"), m_center->isReadingFile()},
            {QStringLiteral("frequency"), double(m_center->frequency())},
        };
        m_webView->server()->publishStatus(QJsonDocument(status).toJson(QJsonDocument::Compact));
    };
    // Always stops first, so every start replaces the old view and clears the old error, and an
    // off flag simply leaves it stopped.
    auto start = [this, stop, publishStatus] {
        stop();
        m_center->setWebViewError({});
        if (!m_center->webViewOn())
            return;
        WebListen where;
        QString error;
        // An unparsable listen address leaves no view and puts the reason in the model.
        if (!WebListen::parse(m_center->webViewListen(), &where, &error)) {
            qCWarning(lcWeb).noquote() << "网页查看地址无效：" << error;
            m_center->setWebViewError(error);
            return;
        }
        // Made on first use and kept, so that a viewer's bookmark stays good.
        if (m_center->webViewToken().isEmpty())
            m_center->setWebViewToken(WebAccess::makeToken());
        m_webView = new WebView(m_center->webViewToken(), m_center->webViewQuality());
        connect(m_webView, &WebView::started, this, [this](const QString& url) {
            m_center->setWebViewUrl(url);
            m_center->setWebViewQr(qrDataUrl(url));
        });
        connect(m_webView, &WebView::failed, this, [this](const QString& why) { m_center->setWebViewError(why); });
        // Direct: the frame worker only drops its picture at the hub. The
        // lambdas hold the hub, so that it outlives a hand-over under way.
        const std::shared_ptr<WebFrameHub> hub = m_webView->hub();
        // The view is the context of each connection, so deleting it in stop cuts all three feeds.
        connect(m_processing, &Processing::sigUpdatePixmap, m_webView,
                [hub](const QImage& image) { hub->submitImage(image); }, Qt::DirectConnection);
        connect(m_processing, &Processing::sigViewGeometry, m_webView,
                [hub](const ViewGeometry& geometry) { hub->submitGeometry(geometry); }, Qt::DirectConnection);
        connect(m_processing, &Processing::sig_packageInfo, m_webView,
                [hub](const VoDovuzidEVE::packageInfo& info) { hub->submitInfo(info); }, Qt::DirectConnection);
        // The status goes to the server before it starts listening.
        publishStatus();
        m_webView->start(where);
    };

    // Start itself stops the view when the flag is off.
    connect(center, &InformationCenter::webViewOnChanged, this, [this, start] {
        keep(kOn, m_center->webViewOn());
        start();
    });
    connect(center, &InformationCenter::webViewListenChanged, this, [this, start] {
        keep(kListen, m_center->webViewListen());
        if (m_center->webViewOn())
            start();
    });
    // Quality reaches the running hub without a restart.
    connect(center, &InformationCenter::webViewQualityChanged, this, [this] {
        keep(kQuality, m_center->webViewQuality());
        if (m_webView)
            m_webView->hub()->setQuality(m_center->webViewQuality());
    });
    // A token made in start is stored here, because this connection already exists when the first
    // start runs.
    connect(center, &InformationCenter::webViewTokenChanged, this, [this] { keep(kToken, m_center->webViewToken()); });
    connect(center, &InformationCenter::connectStatusChanged, this, publishStatus);
    connect(center, &InformationCenter::isReadingFileChanged, this, publishStatus);
    connect(center, &InformationCenter::frequencyChanged, this, publishStatus);
    // The first start uses the restored values.
    start();
}
