#pragma once

#include <QCoreApplication>
#include <QString>

class CmdChannel;
class CmdDialog;

// The head's own set-up rather than its picture: the address and port it
// sends to, its default address, the use of a static address, its clock and
// its stored configuration. The façade keeps the operations' names and
// forwards them here; texts keep the façade's translation context.
class CmdHeadSetup
{
    Q_DECLARE_TR_FUNCTIONS(CmdDialog)
public:
    CmdHeadSetup(CmdDialog& face, CmdChannel& channel);

    void dhcpFlay(int value);
    void ipAndPortSetting(QString ip, QString port);
    void setDevDefaultIp(QString devIp);
    void timeService();
    void saveConfigInfo();
    void restoreFacSet();

private:
    CmdDialog& m_face;
    CmdChannel& m_channel;
};
