#include "FuzzSupport.h"

// libFuzzer calls this once before the first input; the replay executables'
// main does too.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialiseQt();
    return 0;
}
