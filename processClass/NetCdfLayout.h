#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "packageInfo.h"

// The groups of an analysis file (NetCDF-4) and what each ping adds to them.
// The layout follows the ICES SONAR-netCDF4 convention where it fits: the
// frames of a recording go to /Sonar/Beam_groupN (beam data as recorded) and
// /Sonar/Image_groupN (pictures formed by the head, decoded to 8 bit), one
// group per frame geometry, with a ping_time dimension and one variable per
// header field an analyst needs. All calls report netCDF's status (NC_NOERR
// is 0); the caller stops at the first error.
namespace NetCdfLayout {

// What the frames of one group share. A frame whose geometry differs (the
// range or the beam count changed while recording) goes to another group, so
// that every group has fixed dimensions and exact coordinates.
struct GroupKey {
    bool image = false;     // a picture formed by the head (packet types 2 to 4)
    int sampleBytes = 1;    // 1 or 2 (16-bit beam data); pictures are 8 bit
    uint32_t columns = 0;   // beams, or picture columns
    uint32_t rows = 0;      // range samples, or picture rows
    float rangeStep = 0;    // metres per row
    double opening = 0;     // fan opening in degrees

    bool operator==(const GroupKey& o) const
    {
        return image == o.image && sampleBytes == o.sampleBytes && columns == o.columns && rows == o.rows &&
               rangeStep == o.rangeStep && opening == o.opening;
    }
};

// One group as written: its netCDF ids, how many pings it holds, and the
// per-ping values not yet written. Those go to the file a chunk at a time:
// a netCDF call per value and ping cost more than the samples themselves.
struct Group {
    GroupKey key;
    int id = -1;
    int samplesVar = -1;
    int timeVar = -1;
    std::vector<int> fieldVars;
    std::size_t pings = 0;            // samples written
    std::size_t fieldsWritten = 0;    // pings whose header fields are in the file
    std::vector<long long> times;     // of the pings since
    std::vector<std::vector<double>> fields; // per field, of the pings since
};

// Root attributes, the Provenance group and the empty /Sonar group; *sonar
// receives the id of /Sonar.
int writeFileHeader(int file, const std::string& device, const std::vector<std::string>& sources, int* sonar);

// Defines group `index` (1, 2, ...) of its kind under /Sonar for frames of
// `key`, with its coordinates written. `deflate` is the deflate level (1-9).
int defineGroup(int sonar, int index, const GroupKey& key, int deflate, Group* group);

// Appends one ping: its samples (rows x columns, little-endian when 16 bit)
// and the header fields.
int appendPing(Group& group, const VoDovuzidEVE::packageInfo& header, const void* samples);
// Writes the header fields still held; before the file is closed.
int flushFields(Group& group);

// Beam angles in degrees as the station draws the fan: beam b of B in a fan
// of A degrees at -A/2 + (b + 1/2) A/B; for a full circle at -180 + b 360/B.
std::vector<double> beamBearings(uint32_t beams, double opening);

} // namespace NetCdfLayout
