/*
 * Runs the command client on its own thread behind queued requests. Each public request wraps its
 * work in a job through post, which numbers it with a ticket and queues it; the job's LinkAnswer
 * comes back through answered. Connections are numbered so that answers, and closes asked for by
 * number, can be matched to the connection they ran on. Uploads build one frame and push it out in
 * timed pieces on a non-blocking socket.
 */
#include "CommandLink.h"

#include <chrono>

#include <QFile>
#include <QSocketNotifier>

#include "PlatformSocket.h"

using namespace VoDovuzidEVE;

// Starts with a client that has an empty address and port 0, so m_client is never null. m_replies
// is a child of this object and therefore moves to the thread along with it.
CommandLink::CommandLink()
    : m_client(std::make_unique<MxForwardCMD>(std::string(), 0)), m_replies(new TcpReceiver(this))
{
    // Needed for answered to carry a LinkAnswer across threads through a queued connection.
    qRegisterMetaType<LinkAnswer>("LinkAnswer");
    m_thread.setObjectName(QStringLiteral("CommandLink"));
    // Moved before the thread starts, so every queued job runs on m_thread.
    moveToThread(&m_thread);
    m_thread.start();
}

CommandLink::~CommandLink()
{
    // Set before the final close is queued, so a running sendInPieces stops at its next check
    // instead of finishing the upload.
    m_finishing = true;
    if (!m_thread.isRunning())
        return;
    // Queued after every earlier request, so those are carried out first.
    QMetaObject::invokeMethod(this, [this] { closeNow(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint64 CommandLink::post(std::function<LinkAnswer()> job)
{
    // Atomic, so callers on different threads get distinct tickets; the first ticket is 1.
    const quint64 ticket = ++m_nextTicket;
    later([this, ticket, job = std::move(job)] { emit answered(ticket, job()); });
    return ticket;
}

void CommandLink::later(std::function<void()> job)
{
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

LinkAnswer CommandLink::answer(MfCMDRet ret) const
{
    LinkAnswer a;
    a.ret = ret;
    // Stamped when the answer is built, after the job has run, so a job that connects reports the
    // new connection's number.
    a.connection = m_connection;
    return a;
}

quint64 CommandLink::connectTo(const QString& sonarIp, quint16 port, const QString& hostIp)
{
    return post([=] { return doConnect(sonarIp, port, hostIp); });
}

quint64 CommandLink::command(Command command)
{
    return post([this, command = std::move(command)] { return answer(command(*m_client)); });
}

quint64 CommandLink::query(MfCMDInfo code)
{
    return post([this, code] {
        // Zero-filled up front, so any bytes the client leaves unwritten read as zero.
        QByteArray reply(MxForwardCMD::kQueryReplySize, '\0');
        LinkAnswer a = answer(m_client->sendCMD(code, reply.data()));
        a.reply = reply;
        return a;
    });
}

quint64 CommandLink::writeFrame(const QByteArray& frame)
{
    return post([this, frame] {
        const TYPE_SOCKET socket = m_client->getCMDSocket();
        if (socket == orvsock::kInvalid)
            return answer(RetNotConnected);
        const long sent = orvsock::send(socket, frame.constData(), static_cast<std::size_t>(frame.size()));
        return answer(sent > 0 ? RetOk : RetSendFailed);
    });
}

quint64 CommandLink::upload(const QString& path, quint8 code)
{
    return post([=] { return doUpload(path, code); });
}

void CommandLink::close(quint64 connection)
{
    later([this, connection] {
        // A close(3) that is still queued when connection 4 has already opened does nothing.
        if (connection == m_connection)
            closeNow();
    });
}

void CommandLink::closeCurrent()
{
    later([this] { closeNow(); });
}

void CommandLink::closeNow()
{
    // The notifier goes before its socket does.
    m_notifier.reset();
    m_client->disconnectDevice();
    // 0 marks no connection; answers built afterwards carry connection 0.
    m_connection = 0;
}

LinkAnswer CommandLink::doConnect(const QString& sonarIp, quint16 port, const QString& hostIp)
{
    // The old notifier and socket go before the client is replaced.
    closeNow();
    m_client = std::make_unique<MxForwardCMD>(sonarIp.toStdString(), port);
    const MfCMDRet ret =
        hostIp.isEmpty() ? m_client->connectDevice() : m_client->connectDevice(hostIp.toStdString());
    if (ret != RetOk)
        return answer(ret);

    // m_connections only grows, so a number is never reused; the first connection is 1.
    m_connection = ++m_connections;
    LinkAnswer a = answer(RetOk);
    a.socket = m_client->getCMDSocket();
    sockaddr_in local{};
    // When the local address cannot be read, localIp stays empty and localPort stays 0.
    if (orvsock::localAddress(a.socket, local)) {
        a.localIp = QString::fromStdString(orvsock::addressText(local));
        a.localPort = ntohs(local.sin_port);
    }
    // Created on the link thread, so readReply also runs there, between jobs.
    m_notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(a.socket), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CommandLink::readReply);
    return a;
}

void CommandLink::readReply()
{
    const TYPE_SOCKET socket = m_client->getCMDSocket();
    // A command may have taken the bytes since the notifier saw them.
    if (!orvsock::waitReadable(socket, 0))
        return;
    // A closed connection would wake the notifier without end; the next
    // command or heartbeat finds out that it is gone.
    if (!m_replies->readFrom(socket))
        m_notifier->setEnabled(false);
}

LinkAnswer CommandLink::doUpload(const QString& path, quint8 code)
{
    const TYPE_SOCKET socket = m_client->getCMDSocket();
    if (socket == orvsock::kInvalid)
        return answer(RetNotConnected);

    QFile file(path);
    QByteArray frame;
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        // A 1000-byte file gives a 1008-byte frame.
        const qint64 total = size + 8;
        frame.resize(total);
        frame[0] = 'C';
        frame[1] = 'M';
        frame[2] = 'D';
        frame[3] = static_cast<char>(code);
        for (int i = 0; i < 4; ++i)
            frame[4 + i] = static_cast<char>(static_cast<quint32>(total) >> (8 * i));
        // A short read empties the frame, so it is reported like a file that would not open.
        if (file.read(frame.data() + 8, size) != size)
            frame.clear();
    }
    if (frame.isEmpty()) {
        LinkAnswer a = answer(RetSendFailed);
        a.unreadable = true;
        return a;
    }
    return answer(sendInPieces(socket, frame) ? RetOk : RetSendFailed);
}

bool CommandLink::sendInPieces(TYPE_SOCKET socket, const QByteArray& frame)
{
    using Clock = std::chrono::steady_clock;
    const qint64 total = frame.size();
    // Non-blocking while the upload lasts, so that a head that stops reading
    // ends a piece at its limit instead of holding the thread.
    if (!orvsock::setNonBlocking(socket, true))
        return false;
    qint64 sent = 0;
    bool ok = true;
    while (ok && sent < total) {
        // A 150000-byte frame ends its pieces at 65536, 131072 and 150000, giving three progress
        // signals.
        const qint64 pieceEnd = std::min(total, sent + kUploadPiece);
        // The limit is read once per piece, so setUploadPieceLimit takes effect from the next
        // piece.
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_pieceLimitMs.load());
        while (ok && sent < pieceEnd) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            ok = !m_finishing && left > 0 && orvsock::waitWritable(socket, static_cast<int>(left));
            if (!ok)
                break;
            const long n = orvsock::send(socket, frame.constData() + sent, static_cast<std::size_t>(pieceEnd - sent));
            ok = n > 0;
            if (ok)
                sent += n;
        }
        if (ok)
            emit uploadProgress(sent, total);
    }
    // Blocking mode is restored whether the upload succeeded or not.
    orvsock::setNonBlocking(socket, false);
    return ok;
}
