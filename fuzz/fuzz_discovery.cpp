// A head's answer to the discovery probe: the answer check, the description
// record as discovery keeps it, the state model's reading of it (name, work
// modes, flags, per-mode range and frequency) and the published list entry.
#include <QByteArray>

#include <algorithm>
#include <cstring>

#include <cstdlib>

#include "FuzzSupport.h"
#include "InformationCenter.h"
#include "SearchDev.h"
#include "UdpSerchDev.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::initialiseQt();
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!UdpSerchDev::isDeviceAnswer(bytes, long(size)))
        return 0;
    QByteArray record(UdpSerchDev::kRecordSize, '\0');
    std::memcpy(record.data(), bytes, std::min<std::size_t>(size, UdpSerchDev::kRecordSize));

    InformationCenter info;
    info.updateFromDeviceInfo(record);
    // Short records are read as zero-padded too.
    info.updateFromDeviceInfo(QByteArray(bytes, int(std::min<std::size_t>(size, 4096))));
    for (int mode = -1; mode <= InformationCenter::kWorkModeEntries; ++mode) {
        info.f_updateMaxRange(mode);
        info.fUpdateFrequency(mode);
    }
    const QList<SearchDev::FoundDevice> found = {
        {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), record},
        {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.3"), QByteArray(bytes, int(std::min<std::size_t>(size, 64)))},
    };
    if (SearchDev::publishedList(found).size() != 2)
        std::abort();
    return 0;
}
