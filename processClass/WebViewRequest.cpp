/*
 * Parses one HTTP request head from raw bytes into a WebViewRequest with a state. The state is
 * Incomplete while the blank line is missing, TooLarge past the size or line limits, and Bad for
 * any malformed part. Otherwise it is Ok, with the method, the decoded path, the token and the
 * WebSocket flag filled in. Nothing is kept between calls; each call looks only at the bytes it is
 * given.
 */
#include "WebViewRequest.h"

#include <QList>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool isTokenChar(char c)
{
    // RFC 9110 tchar: the characters of a method or a header name.
    static const QByteArray extra("!#$%&'*+-.^_`|~");
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || extra.contains(c);
}

bool isToken(const QByteArray& word)
{
    if (word.isEmpty())
        return false;
    for (const char c : word) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Each comma-separated item is trimmed and lowercased before the comparison, so "keep-alive,
// Upgrade" contains "upgrade". item must therefore be given in lowercase.
bool hasListItem(const QByteArray& value, const char* item)
{
    const QList<QByteArray> items = value.split(',');
    for (const QByteArray& i : items) {
        if (i.trimmed().toLower() == item)
            return true;
    }
    return false;
}

} // namespace

WebViewRequest WebViewRequest::parse(const QByteArray& bytes)
{
    WebViewRequest r;
    const int end = bytes.indexOf("\r\n\r\n");
    if (end < 0) {
        // With no blank line yet, the result is TooLarge once the buffer reaches the limit,
        // otherwise Incomplete, unless the first word already shows a character outside tchar.
        r.state = bytes.size() >= kMaxHeadBytes ? State::TooLarge : State::Incomplete;
        // A head must start with a method; garbage need not be waited for.
        for (int i = 0; i < bytes.size() && bytes.at(i) != ' '; ++i) {
            if (!isTokenChar(bytes.at(i))) {
                r.state = State::Bad;
                break;
            }
        }
        return r;
    }
    // The head, including its blank line, must fit within kMaxHeadBytes.
    if (end + 4 > kMaxHeadBytes) {
        r.state = State::TooLarge;
        return r;
    }
    r.state = State::Bad;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    // lines also holds the request line, hence the + 1.
    if (lines.size() > kMaxHeaderLines + 1) {
        r.state = State::TooLarge;
        return r;
    }
    // bytes.left(end) drops the final CR, so only the last line may lack one. A bare LF anywhere
    // else leaves a line without CR, and the request is Bad.
    for (const QByteArray& line : lines) {
        if (!line.endsWith('\r') && &line != &lines.last())
            return r;
    }

    const QByteArray requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // There must be exactly three space-separated parts: a token method, a target starting with
    // "/", and HTTP/1.0 or HTTP/1.1. A double space yields an empty part and fails.
    if (parts.size() != 3 || !isToken(parts.at(0)) || !parts.at(1).startsWith('/')
        || !(parts.at(2) == "HTTP/1.1" || parts.at(2) == "HTTP/1.0"))
        return r;
    // Spaces, control characters and DEL are refused in the target.
    for (const char c : parts.at(1)) {
        if (c <= 0x20 || c == 0x7f)
            return r;
    }

    bool upgradeWebSocket = false;
    bool connectionUpgrade = false;
    for (int i = 1; i < lines.size(); ++i) {
        // Only the trailing CR is removed. The header name must be a token ending right at the
        // colon, so "Host : x" is Bad.
        const QByteArray line = lines.at(i).chopped(lines.at(i).endsWith('\r') ? 1 : 0);
        const int colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon)))
            return r;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgradeWebSocket = hasListItem(value, "websocket");
        else if (name == "connection")
            connectionUpgrade = hasListItem(value, "upgrade");
        else if (name == "content-length")
            r.hasBody = r.hasBody || value != "0";
        else if (name == "transfer-encoding")
            r.hasBody = true;
    }

    // The target is split by hand: read as a URL, "//host/x" would name a
    // host and lose its path.
    const QByteArray target = parts.at(1);
    const int question = target.indexOf('?');
    r.method = parts.at(0);
    // Only the path is percent-decoded: "/a%20b?token=x" gives the path "/a b".
    r.path = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
    if (question >= 0) {
        const QUrlQuery query(QString::fromLatin1(target.mid(question + 1)));
        r.token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    }
    // A WebSocket upgrade needs both headers, in either order; when one is repeated, the last one
    // counts.
    r.webSocket = upgradeWebSocket && connectionUpgrade;
    r.state = State::Ok;
    return r;
}
