#pragma once

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <map>

// Headless Chromium driven over its DevTools protocol: one page, navigated,
// read with JavaScript, pointed at and photographed. Runs wherever the test
// runs; the tests that use it run in a private network namespace.
class BrowserSession
{
public:
    ~BrowserSession();

    // False, with the reason in *error, when Chromium cannot be started.
    bool start(QString* error, const QString& language = QStringLiteral("en-US"));
    static bool available();

    // A command of the page's session; the result object, empty on error.
    QJsonObject call(const QString& method, const QJsonObject& params = {});
    bool navigate(const QString& url);
    // The value of a JavaScript expression (promises awaited).
    QJsonValue eval(const QString& expression);
    void setViewport(int width, int height, double scale, bool mobile);
    void pointAt(double x, double y);
    void touch(double x, double y);
    QImage screenshot();
    bool saveScreenshot(const QString& name);

private:
    QJsonObject send(const QString& method, const QJsonObject& params, bool page);

    QTemporaryDir m_profile;
    QProcess m_chromium;
    QWebSocket m_socket;
    QString m_session;
    int m_nextId = 1;
    std::map<int, QJsonObject> m_replies;
};
