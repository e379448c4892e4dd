#include "TcpReceiver.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <QDebug>

#include "PlatformSocket.h"
#include "OrvLog.h"

namespace {

constexpr std::size_t kReceiveSize = 4096;
constexpr std::size_t kShortResultSize = 5;
constexpr unsigned char kVersionTag = 78;
// A receive that fails faster than this did not wait for the socket's time-out
// (closed or invalid socket); the loop then rests for kIdlePause.
constexpr auto kImmediateFailure = std::chrono::milliseconds(50);
constexpr auto kIdlePause = std::chrono::milliseconds(100);

} // namespace

TcpReceiver::TcpReceiver(const QByteArray& devIp, quint16 devPort, QObject* parent)
    : QObject(parent), m_socket(orvsock::kInvalid), m_devIp(devIp), m_devPort(devPort)
{
}

TcpReceiver::~TcpReceiver()
{
    stopAndJoin();
}

void TcpReceiver::setSocket(TYPE_SOCKET socket)
{
    m_socket = socket;
}

void TcpReceiver::disconnectDevice()
{
}

void TcpReceiver::run()
{
    char buf[kReceiveSize];
    while (m_running) {
        std::memset(buf, 0, sizeof(buf));
        const auto t0 = std::chrono::steady_clock::now();
        const long n = orvsock::receive(m_socket.load(), buf, sizeof(buf));
        if (n <= 0) {
            if (std::chrono::steady_clock::now() - t0 < kImmediateFailure)
                std::this_thread::sleep_for(kIdlePause);
            continue;
        }
        handle(buf, n);
    }
}

void TcpReceiver::handle(const char* bytes, long length)
{
    if (length == static_cast<long>(kShortResultSize)) {
        emit sigTcpRec(QByteArray(bytes, length));
        return;
    }
    if (length < 3)
        return;
    qCDebug(lcCommand) << "接收到的其他信息" << QByteArray(bytes, length);
    if (static_cast<unsigned char>(bytes[0]) == kVersionTag && bytes[1] == 0) {
        const char* text = bytes + 2;
        emit sigVersionInfo(QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, length - 2))));
    }
}
