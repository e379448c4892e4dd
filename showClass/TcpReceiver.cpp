/*
 * Turns raw chunks from the command socket into signals. A chunk of exactly five bytes is a
 * result; a chunk led by the version query byte and a zero carries the version text.
 */
#include "TcpReceiver.h"

#include <cstring>

#include <QDebug>

#include "MxForwardCMD.h"
#include "OrvLog.h"
#include "PlatformSocket.h"

namespace {

constexpr long kShortResultSize = 5;

} // namespace

TcpReceiver::TcpReceiver(QObject* parent) : QObject(parent)
{
}

bool TcpReceiver::readFrom(TYPE_SOCKET socket)
{
    char buf[kReceiveSize] = {};
    const long n = orvsock::receive(socket, buf, sizeof(buf));
    if (n <= 0)
        return false;
    handle(buf, n);
    return true;
}

void TcpReceiver::handle(const char* bytes, long length)
{
    // Checked first, so a five-byte chunk is always a result, whatever its first bytes.
    if (length == kShortResultSize) {
        emit sigTcpRec(QByteArray(bytes, length));
        return;
    }
    if (length < 3)
        return;
    qCDebug(lcCommand) << "接收到的其他信息" << QByteArray(bytes, length);
    if (static_cast<unsigned char>(bytes[0]) == VoDovuzidEVE::VersionQuery && bytes[1] == 0) {
        const char* text = bytes + 2;
        // The text ends at the first zero byte or at the chunk's end, whichever comes first.
        emit sigVersionInfo(QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, length - 2))));
    }
}
