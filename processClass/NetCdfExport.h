#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Analysis export: converts a recording (".DB") into a NetCDF-4 file beside
// it, for Python, MATLAB and other analysis tools. Beam data (packet type 0)
// is written as recorded, 8 or 16 bit; pictures the head formed itself
// (types 2 to 4) as their decoded 8-bit grey levels; demodulation (1) and
// direction-of-arrival (5) frames carry no fan and are skipped and counted.
// The layout is NetCdfLayout's. The output is written under a temporary name
// and renamed when complete; the recording is only read.
class NetCdfExport
{
public:
    struct Result {
        bool ok = false;
        QString output;          // the .nc file (its final name)
        QString error;           // why it failed, for the operator
        uint64_t pings = 0;      // frames written
        int groups = 0;          // groups made (one per frame geometry)
        uint64_t demodulation = 0;      // demodulation frames skipped
        uint64_t directionOfArrival = 0; // direction-of-arrival frames skipped
        uint64_t unusable = 0;   // other frames skipped (unknown type or width, undecodable picture)
    };
    // Bytes of the recording read so far.
    using Progress = std::function<void(uint64_t bytesRead)>;

    // Deflate level of every variable (1 is the fastest; shuffle is always on).
    explicit NetCdfExport(int deflateLevel = 1);

    // Converts one recording into the .nc file beside it; returns as soon as
    // keepGoing turns false, removing the incomplete output.
    Result convertFile(const QString& recording, const Progress& progress, const std::atomic<bool>& keepGoing);

private:
    int m_deflate;
};
