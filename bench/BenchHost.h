#pragma once
// Figures of the host that the live benchmarks print beside their own: the
// machine is shared, and drops and speed depend on what else runs.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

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

} // namespace bench
