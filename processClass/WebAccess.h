#pragma once

#include <QHostAddress>
#include <QString>

#include <atomic>

// Who may watch the browser view: the access token and the number of
// viewers. The token is made once and kept by the caller (the settings);
// viewers are counted so that a ninth is refused instead of slowing the
// others. Thread-safe.
class WebAccess
{
public:
    static constexpr int kMaxViewers = 8;

    // 32 hex digits from the system's random source.
    static QString makeToken();

    explicit WebAccess(const QString& token) : m_token(token.toLatin1()) {}

    // Compares in constant time, so that the token cannot be guessed digit by digit.
    bool tokenMatches(const QString& offered) const;

    // Takes a viewer's place; false when all are taken.
    bool admit();
    void release();
    int viewers() const { return m_viewers.load(); }

private:
    const QByteArray m_token;
    std::atomic<int> m_viewers{0};
};

// Where the view listens: "[ADDR:]PORT" ("8090", "0.0.0.0:8090",
// "[::1]:8090"). Without an address it binds every address of the machine.
struct WebListen {
    QHostAddress address = QHostAddress::Any;
    quint16 port = 0;

    // False, with the reason in *error, for a wrong text.
    static bool parse(const QString& text, WebListen* out, QString* error);
};
