// The browser view in a real browser: headless Chromium against the real
// station fed by the simulated head, in the private namespaces of
// scripts/netns-run. The page loads with the token and shows the station's
// composed picture, the pointer read-out gives the range and bearing of a
// known point, a phone-sized page works by touch, the page comes back by
// itself after the station restarts, and without the token it shows the
// refusal. Screenshots go to the artefact folder.
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "BrowserSession.h"
#include "InformationCenter.h"
#include "MainWindow.h"
#include "Processing.h"
#include "Station.h"
#include "StationConstants.h"
#include "StationHarness.h"
#include "WebFrameHub.h"
#include "WebView.h"
#include "Wait.h"

namespace {

// The station's latest composed picture and its geometry, as the display
// composer handed them out.
struct Composed {
    std::mutex mutex;
    QImage image;
    ViewGeometry geometry;
    int pictures = 0;

    void watch(Processing* processing, QObject* context)
    {
        QObject::connect(processing, &Processing::sigUpdatePixmap, context, [this](const QImage& i) {
            std::lock_guard<std::mutex> lock(mutex);
            image = i;
            ++pictures;
        }, Qt::DirectConnection);
        QObject::connect(processing, &Processing::sigViewGeometry, context, [this](const ViewGeometry& g) {
            std::lock_guard<std::mutex> lock(mutex);
            geometry = g;
        }, Qt::DirectConnection);
    }
};

struct PictureRect {
    double x = 0, y = 0, width = 0, height = 0;
    int imageWidth = 0, imageHeight = 0;
    double seq = 0;
    bool valid() const { return width > 0 && imageWidth > 0; }
};

PictureRect pictureRect(BrowserSession& browser)
{
    const QJsonObject o = browser.eval(QStringLiteral("window.orvView && window.orvView.pictureRect()")).toObject();
    PictureRect r;
    r.x = o.value("x").toDouble();
    r.y = o.value("y").toDouble();
    r.width = o.value("width").toDouble();
    r.height = o.value("height").toDouble();
    r.imageWidth = o.value("imageWidth").toInt();
    r.imageHeight = o.value("imageHeight").toInt();
    r.seq = o.value("seq").toDouble();
    return r;
}

QString pageState(BrowserSession& browser)
{
    return browser.eval(QStringLiteral("document.body && document.body.dataset.state || ''")).toString();
}

int framesShown(BrowserSession& browser)
{
    return browser.eval(QStringLiteral("window.orvView ? window.orvView.frames : -1")).toInt();
}

// "Range 12.34 m  Bearing -5.0°" → range and bearing.
bool readRangeBearing(const QString& text, double* range, double* bearing)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(-?[0-9.]+) m[^0-9-]+(-?[0-9.]+)°")).match(text);
    if (!m.hasMatch())
        return false;
    *range = m.captured(1).toDouble();
    *bearing = m.captured(2).toDouble();
    return true;
}

// Whether a point of the composed picture lies in a calm patch, where JPEG
// and scaling cannot move the colour far.
bool calm(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor n = image.pixelColor(x + dx, y + dy);
            if (std::abs(n.red() - c.red()) + std::abs(n.green() - c.green()) + std::abs(n.blue() - c.blue()) > 18)
                return false;
        }
    }
    return true;
}

class WebBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("SIM_LOG").isEmpty() || qEnvironmentVariable("STATION_IP").isEmpty())
            GTEST_SKIP() << "runs under scripts/netns-run";
        if (!BrowserSession::available())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(m_harness.valid());
        startStation();
    }

    void startStation()
    {
        QString error;
        ASSERT_TRUE(m_harness.start(&error)) << error.toStdString();
        m_context = std::make_unique<QObject>();
        m_composed = std::make_unique<Composed>();
        m_composed->watch(m_harness.station()->mainWindow()->processing(), m_context.get());
    }

    void stopStation()
    {
        m_head.reset();
        m_context.reset();
        m_harness.stop();
    }

    // The station's view on every address; the address it gives is this
    // namespace's own, not loopback.
    QString turnViewOn()
    {
        InformationCenter* center = m_harness.center();
        center->setWebViewListen(QStringLiteral("8090"));
        center->setWebViewOn(true);
        waitUntil([&] { return !center->webViewUrl().isEmpty() || !center->webViewError().isEmpty(); });
        return center->webViewUrl();
    }

    void stream(const QStringList& arguments = {})
    {
        m_head = m_harness.streamingHead(arguments);
        ASSERT_TRUE(m_head);
    }

    StationHarness m_harness;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<Composed> m_composed;
    std::unique_ptr<QProcess> m_head;
};

} // namespace

TEST_F(WebBrowserTest, LivePictureReadOutRestartAndRefusal)
{
    const QString url = turnViewOn();
    ASSERT_FALSE(url.isEmpty()) << m_harness.center()->webViewError().toStdString();
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://%1:8090/?token=").arg(qEnvironmentVariable("STATION_IP"))))
        << url.toStdString();
    EXPECT_TRUE(m_harness.center()->webViewQr().startsWith(QStringLiteral("data:image/png;base64,")));

    BrowserSession browser;
    QString error;
    ASSERT_TRUE(browser.start(&error)) << error.toStdString();
    browser.setViewport(900, 1000, 1, false);
    ASSERT_TRUE(browser.navigate(url));

    // A fixed number of frames, so that the last picture stays put for the
    // comparison.
    stream({"--frames", "60"});
    ASSERT_TRUE(waitUntil([&] { return framesShown(browser) > 0; })) << "no picture in the page";
    EXPECT_EQ(pageState(browser), QStringLiteral("live"));
    // Settled: the head has stopped, the page shows the last frame the view
    // encoded, and no picture came after it.
    ASSERT_TRUE(waitUntil([&] { return m_head->state() == QProcess::NotRunning; }));
    WebFrameHub* hub = m_harness.station()->mainWindow()->webView()->hub().get();
    auto pictures = [&] {
        std::lock_guard<std::mutex> lock(m_composed->mutex);
        return m_composed->pictures;
    };
    int settledAt = -1;
    ASSERT_TRUE(waitUntil([&] {
        const int now = pictures();
        const bool shownLast = pictureRect(browser).seq == double(hub->encodedFrames());
        const bool settled = shownLast && now == settledAt;
        settledAt = shownLast ? now : -1;
        return settled;
    }));

    QImage composed;
    ViewGeometry geometry;
    {
        std::lock_guard<std::mutex> lock(m_composed->mutex);
        composed = m_composed->image.convertToFormat(QImage::Format_RGB32);
        geometry = m_composed->geometry;
    }
    ASSERT_FALSE(composed.isNull());
    ASSERT_TRUE(geometry.hasRange());
    const PictureRect rect = pictureRect(browser);
    ASSERT_TRUE(rect.valid());
    EXPECT_EQ(rect.imageWidth, composed.width());
    EXPECT_EQ(rect.imageHeight, composed.height());
    EXPECT_NEAR(rect.width / rect.height, double(composed.width()) / composed.height(), 0.01) << "aspect kept";

    // Sampled points of the page against the station's picture.
    const QImage page = browser.screenshot().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    browser.saveScreenshot(QStringLiteral("web_live.png"));
    int compared = 0;
    int matched = 0;
    int notBackground = 0;
    for (int gy = 1; gy < 24; ++gy) {
        for (int gx = 1; gx < 24; ++gx) {
            const int x = composed.width() * gx / 24;
            const int y = composed.height() * gy / 24;
            if (!calm(composed, x, y))
                continue;
            const QColor want = composed.pixelColor(x, y);
            const QPoint at(int(rect.x + (x + 0.5) * rect.width / composed.width()),
                            int(rect.y + (y + 0.5) * rect.height / composed.height()));
            const QColor got = page.pixelColor(at);
            ++compared;
            if (want.rgb() != StationConstants::kBackground)
                ++notBackground;
            if (std::abs(got.red() - want.red()) <= 24 && std::abs(got.green() - want.green()) <= 24
                && std::abs(got.blue() - want.blue()) <= 24)
                ++matched;
            else
                ADD_FAILURE() << "at " << x << "," << y << " page " << qPrintable(got.name()) << " station "
                              << qPrintable(want.name());
        }
    }
    EXPECT_GE(compared, 40);
    EXPECT_GT(notBackground, 0) << "the samples include the picture, not only the background";
    EXPECT_EQ(matched, compared);

    // The read-out at known points: straight ahead at half the range, and
    // off to one side.
    const double maxRange = (geometry.height * 0.5) / geometry.pixelsPerMetre;
    struct Point {
        double range, bearing;
    };
    auto pointAt = [&](const Point& p) {
        const double sign = geometry.mirrorHor ? -1 : 1;
        const double dispX = geometry.originX + sign * p.range * std::sin(qDegreesToRadians(p.bearing)) * geometry.pixelsPerMetre;
        const double dispY = geometry.originY - p.range * std::cos(qDegreesToRadians(p.bearing)) * geometry.pixelsPerMetre;
        const double imageX = dispX * composed.width() / geometry.width;
        const double imageY = dispY * composed.height() / geometry.height;
        browser.pointAt(rect.x + imageX * rect.width / composed.width(), rect.y + imageY * rect.height / composed.height());
    };
    for (const Point p : {Point{maxRange * 0.5, 0.0}, Point{maxRange * 0.6, 20.0}, Point{maxRange * 0.3, -35.0}}) {
        pointAt(p);
        double range = 0;
        double bearing = 0;
        ASSERT_TRUE(readRangeBearing(browser.eval(QStringLiteral("window.orvView.readout()")).toString(), &range, &bearing));
        // One pixel of the page, in metres, at most off.
        const double pixel = composed.width() / rect.width / (geometry.pixelsPerMetre * composed.width() / geometry.width);
        EXPECT_NEAR(range, p.range, 2 * pixel + 0.01);
        EXPECT_NEAR(bearing, p.bearing, qRadiansToDegrees(2 * pixel / p.range) + 0.1);
    }
    browser.saveScreenshot(QStringLiteral("web_readout.png"));
    // Beside the fan, inside the picture, there is nothing to read.
    ASSERT_LT(geometry.openingAngle, 300.0);
    pointAt(Point{maxRange * 0.5, geometry.openingAngle / 2 + 10});
    EXPECT_TRUE(browser.eval(QStringLiteral("window.orvView.readout()")).toString().isEmpty());

    // A phone in portrait: the picture fits, a finger gets a read-out.
    browser.setViewport(390, 760, 2, true);
    ASSERT_TRUE(waitUntil([&] { const PictureRect r = pictureRect(browser); return r.valid() && r.width <= 390.5; }));
    const PictureRect phone = pictureRect(browser);
    EXPECT_NEAR(phone.width / phone.height, double(composed.width()) / composed.height(), 0.01);
    browser.touch(phone.x + phone.width / 2, phone.y + phone.height * 0.45);
    EXPECT_FALSE(browser.eval(QStringLiteral("window.orvView.readout()")).toString().isEmpty());
    browser.saveScreenshot(QStringLiteral("web_phone.png"));
    browser.setViewport(900, 1000, 1, false);

    // The station goes away and comes back (its view on again, from the
    // settings); the page reconnects by itself.
    const int before = framesShown(browser);
    stopStation();
    ASSERT_TRUE(waitUntil([&] { return pageState(browser) == QStringLiteral("lost"); }));
    browser.saveScreenshot(QStringLiteral("web_lost.png"));
    startStation();
    ASSERT_TRUE(m_harness.center()->webViewOn()) << "the switch is kept in the settings";
    stream({"--frames", "400"});
    ASSERT_TRUE(waitUntil([&] { return framesShown(browser) > before && pageState(browser) == QStringLiteral("live"); }));
    browser.saveScreenshot(QStringLiteral("web_recovered.png"));

    // Without the token, or with a wrong one: the refusal.
    for (const QString& bare : {url.left(url.indexOf('?')), url.left(url.indexOf('=') + 1) + QStringLiteral("wrong")}) {
        ASSERT_TRUE(browser.navigate(bare));
        EXPECT_EQ(browser.eval(QStringLiteral("document.getElementById('refusal') ? 'refused' : 'shown'")).toString(),
                  QStringLiteral("refused"))
            << bare.toStdString();
    }
    browser.saveScreenshot(QStringLiteral("web_refused.png"));
}
