#pragma once

#include <atomic>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "DeviceSettingStatus.h"
#include "WhileThread.h"

// The command socket handle as it travels in signals and slots.
using TYPE_SOCKET = quint64;

// Reads the head's late answers on the command connection: compass and
// pressure results (five bytes) and the version text. It has no connection
// of its own; the command façade hands it the socket and runs it only while
// such an answer is awaited, so that it never competes with a command's
// acknowledgement.
class TcpReceiver : public QObject, public WhileThread
{
    Q_OBJECT
public:
    TcpReceiver(const QByteArray& devIp, quint16 devPort, QObject* parent = nullptr);
    ~TcpReceiver() override;

    void run() override;
    // One received chunk, as the loop hands it on: a five-byte result, the
    // version text, or anything else (logged).
    void handle(const char* bytes, long length);

public slots:
    void setSocket(TYPE_SOCKET socket);
    // The socket belongs to the command client, so there is nothing to close.
    void disconnectDevice();

signals:
    // The five bytes travel by value: the next receive can never overwrite
    // them before the interface thread has read them.
    void sigTcpRec(QByteArray inMessage);
    void sigVersionInfo(QString inVersionInfo);
    void sigStructInfo(deviceSettingStatus inStatus);

private:
    std::atomic<TYPE_SOCKET> m_socket;
    QByteArray m_devIp;
    quint16 m_devPort;
};
