// The obstacle-avoidance block that follows a compressed image, whatever
// target count it announces.
#include <QString>

#include "AvoidCollision.h"
#include <cstdlib>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::initialiseQt();
    static const AvoidCollision decoder;
    const QString text = decoder.fGetTargetMsgs(reinterpret_cast<const char*>(data), size);
    // Never more targets than the bytes hold.
    if (text.count(QLatin1Char(';')) > int(size / 9))
        std::abort();
    return 0;
}
