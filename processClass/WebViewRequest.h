#pragma once

#include <QByteArray>
#include <QString>

// The head of one HTTP/1.x request as the browser view needs it: method,
// path, the token of the query and whether it asks for a WebSocket. Only
// GET-style requests without a body are served, so the head is all there is
// to read. Pure functions on bytes, so that they can be fuzzed alone.
struct WebViewRequest {
    // Heads longer than this are refused (431) instead of being buffered.
    static constexpr int kMaxHeadBytes = 8192;
    static constexpr int kMaxHeaderLines = 64;

    enum class State { Incomplete, Ok, Bad, TooLarge };

    State state = State::Incomplete;
    QByteArray method;
    QString path;          // decoded, without the query
    QString token;         // the query's "token" value, decoded
    bool webSocket = false; // "Upgrade: websocket" with "Connection: upgrade"
    bool hasBody = false;   // Content-Length other than 0 or chunked transfer

    // Reads the head from the start of `bytes` (what has arrived so far).
    static WebViewRequest parse(const QByteArray& bytes);
};
