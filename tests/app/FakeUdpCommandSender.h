#pragma once

#include <QList>
#include <QObject>

// Stands in for the synchronous start/stop sender in the main screen's
// tests: it records what would have been broadcast and sends nothing.
class FakeUdpCommandSender : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QList<bool> sent;

    Q_INVOKABLE bool sendStartStop(bool start)
    {
        sent << start;
        return true;
    }
};
