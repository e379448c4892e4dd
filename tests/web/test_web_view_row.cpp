// The browser view's row of the display settings on its own: the switch
// reaches the state model, and while the view runs the row shows its
// address and the address's QR code. A picture of the row goes to the
// artefact folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "InformationCenter.h"
#include "WebView.h"
#include "Wait.h"

TEST(WebViewRowTest, SwitchAddressAndQrCode)
{
    QQuickStyle::setStyle("Fusion");
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(480, 420);
    InformationCenter center;
    QQmlComponent component(&engine, QUrl("qrc:/qmlsource/Settings/WebViewRow.qml"));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{"center", QVariant::fromValue<QObject*>(&center)}, {"width", 480}}));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* row = qobject_cast<QQuickItem*>(made.get());
    row->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The operator's switch.
    QQuickItem* sw = row->findChild<QQuickItem*>("webViewSwitch");
    ASSERT_TRUE(sw);
    const QPointF centre = sw->mapToScene(QPointF(sw->width() - 30, sw->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return center.webViewOn(); }));

    // Running: the address, and its QR code as the wiring makes it.
    const QString url = QStringLiteral("http://10.0.0.5:8090/?token=0123456789abcdef0123456789abcdef");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    WebView::qrCode(url, 4).save(&buffer, "PNG");
    center.setWebViewUrl(url);
    center.setWebViewQr(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    QObject* address = row->findChild<QObject*>("webViewAddress");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->property("text").toString(), url);
    QQuickItem* qr = row->findChild<QQuickItem*>("webViewQr");
    ASSERT_TRUE(qr);
    ASSERT_TRUE(waitUntil([&] { return qr->property("status").toInt() == 1; })) << "the QR code loads";
    EXPECT_GT(qr->property("sourceSize").toSize().width(), 0);

    const QImage picture = window.grabWindow();
    picture.save(QDir(QStringLiteral(ORV_TEST_ARTIFACTS)).filePath(QStringLiteral("web_settings_row.png")));

    // An address that cannot be used says why instead.
    center.setWebViewError(QStringLiteral("The bound address is unavailable"));
    EXPECT_TRUE(address->property("text").toString().contains(QStringLiteral("The bound address is unavailable")));
}
