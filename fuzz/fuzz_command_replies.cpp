// The command channel's late replies: each chunk (fuzz::Chunks framing) as the
// reply reader receives it, with its results handled by the command façade,
// and as a 100-byte settings record handed to the façade.
#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CmdDialog.h"
#include "DeviceSettingStatus.h"
#include "FuzzSupport.h"
#include "TcpReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::initialiseQt();
    CmdDialog cmd;
    TcpReceiver receiver;
    QObject::connect(&receiver, &TcpReceiver::sigTcpRec, &cmd, &CmdDialog::setCompass);
    QObject::connect(&receiver, &TcpReceiver::sigStructInfo, &cmd, &CmdDialog::rcvHeadInfo);
    QString version;
    QObject::connect(&receiver, &TcpReceiver::sigVersionInfo, [&](const QString& text) { version = text; });

    fuzz::Chunks chunks(data, size);
    const uint8_t* chunk = nullptr;
    std::size_t length = 0;
    while (chunks.next(chunk, length, TcpReceiver::kReceiveSize)) {
        receiver.handle(reinterpret_cast<const char*>(chunk), long(length));
        deviceSettingStatus status;
        std::memcpy(&status, chunk, std::min(length, sizeof status));
        cmd.rcvHeadInfo(status);
    }
    if (version.size() > 4096)
        std::abort();
    return 0;
}
