#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include <QObject>
#include <QString>

#include "CommandLink.h"

// The façade's hold on its command link: the operations whose answer is
// awaited, the connection as the answers have shown it so far, and the rules
// by which a setting's answer is reported. Kept apart so that the settings,
// the upload and the façade share one link and one view of the connection.
// Lives on the interface thread; its reports go out through the façade.
class CmdChannel : public QObject
{
    Q_OBJECT
public:
    using Answered = std::function<void(const LinkAnswer&)>;

    // The command that sends code with the given payload; the payload's types
    // choose the client's overload.
    template <typename... Payload>
    static CommandLink::Command sending(VoDovuzidEVE::MfCMDInfo code, Payload... payload)
    {
        return [=](VoDovuzidEVE::MxForwardCMD& c) { return c.sendCMD(code, payload...); };
    }

    explicit CmdChannel(QObject* parent = nullptr);
    ~CmdChannel() override;

    CommandLink& link() { return *m_link; }
    // Waits until the link has carried out every command handed to it.
    void shutDown() { m_link.reset(); }

    // Hands a command to the link; done runs with its answer.
    void send(CommandLink::Command command, Answered done);
    void expect(quint64 ticket, Answered done);
    int pendingAnswers() const { return static_cast<int>(m_pending.size()); }

    // Result handling of a setting: a lost connection is closed and reported
    // with failText (when given); returns true when the head refused.
    bool settle(const LinkAnswer& answer, const QString& failText);
    void settleStandard(const LinkAnswer& answer, const QString& failText);
    // For the operations whose refusal is signalled after their feedback line.
    void settleFeedbackFirst(const LinkAnswer& answer, const QString& failText, const QString& feedback);
    // For the operations that claim success: okText only for an
    // acknowledgement, failText for every other result.
    void settleConfirmed(const LinkAnswer& answer, const QString& okText, const QString& failText);

    // Closes the connection the answer came from, unless a newer one replaced it.
    void closeLost(const LinkAnswer& answer);
    void closeConnection();
    // The connection a successful attempt's answer brought.
    void opened(const LinkAnswer& answer);

    bool isOpen() const { return m_linkOpen; }
    quint64 connection() const { return m_connection; }
    TYPE_SOCKET socket() const { return m_socket; }
    quint64 connectTicket() const { return m_connectTicket; }
    void setConnectTicket(quint64 ticket) { m_connectTicket = ticket; }

signals:
    // A feedback line and a refusal by the head; the façade passes them on.
    void message(QString text);
    void refused();

private:
    void onAnswered(quint64 ticket, const LinkAnswer& answer);

    std::unique_ptr<CommandLink> m_link;
    std::unordered_map<quint64, Answered> m_pending;
    // The link's number of the connection (0 for none) and its socket; open
    // until a close was asked for.
    quint64 m_connection = 0;
    TYPE_SOCKET m_socket = ~TYPE_SOCKET(0);
    bool m_linkOpen = false;
    // Ticket of the connection attempt whose answer is awaited; 0 for none.
    // An answer to an attempt that a later one or a disconnection replaced
    // changes nothing.
    quint64 m_connectTicket = 0;
};
