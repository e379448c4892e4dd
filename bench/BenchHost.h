#pragma once
// Figures of the host that the live benchmarks print beside their own: the
// machine is shared, and drops and speed depend on what else runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace bench {

// Seconds on a clock: CLOCK_THREAD_CPUTIME_ID (the calling thread's CPU time:
// the machine is shared, and wall time counts other processes' turns),
// CLOCK_PROCESS_CPUTIME_ID (every thread's, helpers a stage starts included)
// or CLOCK_MONOTONIC (wall time).
inline double clockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
inline double threadCpuSeconds() { return clockSeconds(CLOCK_THREAD_CPUTIME_ID); }
inline double processCpuSeconds() { return clockSeconds(CLOCK_PROCESS_CPUTIME_ID); }
inline double wallSeconds() { return clockSeconds(CLOCK_MONOTONIC); }

// Page faults of the calling thread so far: on virtual machines the first
// touch of a page costs 10 to 40 us.
inline long threadFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// Datagrams the kernel dropped on the loopback UDP socket bound to port
// (receive buffer full); -1 when the socket is not listed.
inline long kernelDrops(int port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream udp("/proc/net/udp");
    std::string line;
    while (std::getline(udp, line)) {
        std::istringstream in(line);
        std::string slot, address;
        in >> slot >> address;
        if (address != local)
            continue;
        std::string field, last;
        while (in >> field)
            last = field;
        return std::atol(last.c_str());
    }
    return -1;
}

// One-minute load average.
inline double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// The simulator logs the first frame of each stream it sends: its serial and
// the wall times (ms since 1970) of its first and last datagrams, to measure
// that frame's way from its first datagram (the datagrams carry whole ms).
struct FirstFrameSent {
    unsigned serial = 0;
    double firstMs = -1;
    double lastMs = -1;
};

inline FirstFrameSent firstFrameSent(const std::string& simOutput)
{
    FirstFrameSent f;
    const std::size_t at = simOutput.find("first frame serial=");
    if (at != std::string::npos &&
        std::sscanf(simOutput.c_str() + at, "first frame serial=%u first-datagram-ms=%lf last-datagram-ms=%lf",
                    &f.serial, &f.firstMs, &f.lastMs) != 3)
        f = FirstFrameSent();
    return f;
}

// Wall-clock time in ms since 1970: the simulator stamps its packets with it.
inline double wallMs()
{
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// The p-quantile (0..1) of v, nearest rank; 0 for no values.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// A line of /proc/self/status in MiB ("VmRSS:" now, "VmHWM:" the peak).
inline double statusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(status, line))
        if (line.rfind(k, 0) == 0)
            return std::atof(line.c_str() + k.size()) / 1024.0;
    return 0;
}

// Takes the benchmark's own "PREFIXvalue" option out of argv (Google
// Benchmark refuses options it does not know); its value, or null.
inline const char* takeOption(int& argc, char** argv, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, n) == 0) {
            const char* value = argv[i] + n;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return value;
        }
    return nullptr;
}

} // namespace bench
