/*
 * Pairs each command handed to the link with the callback awaiting its answer, under the ticket
 * number the link returns, and runs that callback once when the link's answered signal brings the
 * same ticket back. The settle family turns an answer into feedback lines and a refusal flag. A
 * failed send closes the connection it came from. opened, closeLost and closeConnection keep the
 * connection number, socket and open flag in step with what the answers have shown.
 */
#include "CmdChannel.h"

using namespace VoDovuzidEVE;

CmdChannel::CmdChannel(QObject* parent)
    : QObject(parent),
      m_link(std::make_unique<CommandLink>())
{
    connect(m_link.get(), &CommandLink::answered, this, &CmdChannel::onAnswered);
}

CmdChannel::~CmdChannel() = default;

void CmdChannel::send(CommandLink::Command command, Answered done)
{
    expect(m_link->command(std::move(command)), std::move(done));
}

void CmdChannel::expect(quint64 ticket, Answered done)
{
    // emplace leaves an entry already stored under the same ticket in place and discards this
    // done.
    m_pending.emplace(ticket, std::move(done));
}

void CmdChannel::onAnswered(quint64 ticket, const LinkAnswer& answer)
{
    const auto it = m_pending.find(ticket);
    if (it == m_pending.end())
        return;
    // Moved out and erased before the call, so a callback that sends again can change m_pending
    // without disturbing this lookup.
    const Answered done = std::move(it->second);
    m_pending.erase(it);
    if (done)
        done(answer);
}

bool CmdChannel::settle(const LinkAnswer& answer, const QString& failText)
{
    if (answer.ret == RetSendFailed) {
        closeLost(answer);
        if (!failText.isEmpty())
            emit message(failText);
    }
    // A send failure returns false: only RetNotAcknowledged counts as a refusal.
    return answer.ret == RetNotAcknowledged;
}

void CmdChannel::settleStandard(const LinkAnswer& answer, const QString& failText)
{
    if (settle(answer, failText))
        emit refused();
}

void CmdChannel::settleFeedbackFirst(const LinkAnswer& answer, const QString& failText, const QString& feedback)
{
    const bool wasRefused = settle(answer, failText);
    emit message(feedback);
    if (wasRefused)
        emit refused();
}

void CmdChannel::settleConfirmed(const LinkAnswer& answer, const QString& okText, const QString& failText)
{
    const bool wasRefused = settle(answer, failText);
    // A lost connection was reported by settle; no answer is no success either.
    if (answer.ret == RetOk)
        emit message(okText);
    else if (answer.ret != RetSendFailed)
        emit message(failText);
    if (wasRefused)
        emit refused();
}

void CmdChannel::closeLost(const LinkAnswer& answer)
{
    // An answer from connection 3 arriving after a reconnect made m_connection 4 leaves connection
    // 4 open.
    if (answer.connection != m_connection)
        return;
    m_link->close(answer.connection);
    m_connection = 0;
    m_linkOpen = false;
}

void CmdChannel::closeConnection()
{
    m_link->closeCurrent();
    m_connection = 0;
    m_linkOpen = false;
    m_connectTicket = 0;
}

void CmdChannel::opened(const LinkAnswer& answer)
{
    m_connection = answer.connection;
    m_socket = answer.socket;
    m_linkOpen = true;
}
