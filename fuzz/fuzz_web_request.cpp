// The browser view's request heads: any bytes give one of the four states
// without reading past the head, a head that is complete keeps its reading
// whatever follows it, and its prefixes are never read as a request.
#include <QByteArray>

#include <algorithm>
#include <cstdlib>

#include "WebViewRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(std::min<std::size_t>(size, 1 << 16)));
    const WebViewRequest r = WebViewRequest::parse(bytes);
    if (r.state != WebViewRequest::State::Ok)
        return 0;
    if (!r.path.startsWith(QLatin1Char('/')) || r.method.isEmpty())
        std::abort();
    const int end = bytes.indexOf("\r\n\r\n") + 4;
    const WebViewRequest again = WebViewRequest::parse(bytes.left(end) + "GET / HTTP/1.1\r\n\r\n");
    if (again.state != r.state || again.path != r.path || again.token != r.token || again.webSocket != r.webSocket)
        std::abort();
    if (WebViewRequest::parse(bytes.left(end - 1)).state == WebViewRequest::State::Ok)
        std::abort();
    return 0;
}
