/*
 * Makes and checks the view's access token, counts viewers with lock-free compare-and-swap loops,
 * and parses the listen address text. The token is kept as Latin-1 bytes, so comparing it is a
 * byte-by-byte loop. The viewer count knows nothing of who holds a place, so each admit() that
 * returned true needs exactly one release().
 */
#include "WebAccess.h"

#include <QRandomGenerator>

QString WebAccess::makeToken()
{
    // Four 32-bit words, each printed as 8 zero-padded hex digits, give 4 × 8 = 32 characters; a
    // word 0x1a becomes "0000001a".
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (const quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

bool WebAccess::tokenMatches(const QString& offered) const
{
    const QByteArray given = offered.toLatin1();
    // An empty stored token admits nobody. A length mismatch returns at once, so the timing shows
    // only the length, not the content.
    if (m_token.isEmpty() || given.size() != m_token.size())
        return false;
    // Every byte difference is ORed in rather than stopping at the first mismatch, so the time
    // taken does not depend on where the two tokens differ.
    unsigned char diff = 0;
    for (int i = 0; i < m_token.size(); ++i)
        diff |= static_cast<unsigned char>(given.at(i) ^ m_token.at(i));
    return diff == 0;
}

bool WebAccess::admit()
{
    int n = m_viewers.load();
    // compare_exchange_weak reloads n when it fails, so each retry uses the current count and the
    // loop gives up once the count reaches kMaxViewers.
    while (n < kMaxViewers) {
        if (m_viewers.compare_exchange_weak(n, n + 1))
            return true;
    }
    return false;
}

void WebAccess::release()
{
    int n = m_viewers.load();
    // The loop stops at zero, so an unmatched release leaves the count at 0 rather than negative.
    while (n > 0 && !m_viewers.compare_exchange_weak(n, n - 1)) {
    }
}

bool WebListen::parse(const QString& text, WebListen* out, QString* error)
{
    const QString t = text.trimmed();
    QString host;
    QString port = t;
    // For "[::1]:8090", close is the index of "]", so host is "::1" and port is "8090".
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1String("]:"));
        if (close < 0) {
            *error = QStringLiteral("expected [ADDR]:PORT: %1").arg(text);
            return false;
        }
        host = t.mid(1, close - 1);
        port = t.mid(close + 2);
    } else if (t.count(QLatin1Char(':')) == 1) {
        const int colon = t.indexOf(QLatin1Char(':'));
        host = t.left(colon);
        port = t.mid(colon + 1);
    } else if (t.contains(QLatin1Char(':'))) {
        *error = QStringLiteral("an IPv6 address goes in brackets: [ADDR]:PORT: %1").arg(text);
        return false;
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535) {
        *error = QStringLiteral("not a port (1-65535): %1").arg(port);
        return false;
    }
    WebListen result;
    result.port = quint16(number);
    // An empty host keeps QHostAddress::Any. *out is written only on success.
    if (!host.isEmpty() && !result.address.setAddress(host)) {
        *error = QStringLiteral("not an IP address: %1").arg(host);
        return false;
    }
    *out = result;
    return true;
}
