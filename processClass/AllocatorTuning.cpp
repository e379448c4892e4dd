/*
 * Tunes and trims the glibc heap; with any other C library both functions do nothing.
 */
#include "AllocatorTuning.h"

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneAllocatorForFrames()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // At least two arenas, even when the core count is unknown and reported as 0.
    mallopt(M_ARENA_MAX, int(std::max(2u, std::thread::hardware_concurrency())));
#endif
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
