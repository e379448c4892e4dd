/*
 * Writes the NetCDF-4 groups of an analysis file through the netCDF C library. writeFileHeader
 * sets the root attributes and creates /Provenance and /Sonar. defineGroup then adds one group per
 * frame geometry, with its dimensions, coordinates, sample variable and one variable per kFields
 * entry. appendPing writes each ping's samples at once but holds its header values in memory.
 * flushFields writes those values in blocks of kFieldChunk pings, so it must run once more before
 * the file is closed. Each function returns the first netCDF error of its calls, as collected by
 * Status.
 */
#include "NetCdfLayout.h"

#include <netcdf.h>

#include <QDateTime>

#include <cmath>
#include <limits>

using VoDovuzidEVE::packageInfo;

namespace NetCdfLayout {

namespace {

// Pings per chunk of the per-ping variables: one chunk holds a few minutes of
// a recording instead of one value.
constexpr std::size_t kFieldChunk = 1024;
// Quiet NaN marks a missing float value; defineFields also sets it as the _FillValue of every
// NC_FLOAT field, so missing and unwritten values read alike.
const float kNoValue = std::numeric_limits<float>::quiet_NaN();

// A per-ping variable from a header field: its name (SONAR-netCDF4's where
// the convention has one), type, CF attributes and how the value is read.
struct PingField {
    const char* name;
    nc_type type;
    const char* units;     // nullptr: none (a code or a count)
    const char* longName;
    const char* standardName; // nullptr: CF has none
    // Returns the value as a double whatever the variable type; flushFields converts it on write,
    // to float for NC_FLOAT fields and through netCDF to the integer type otherwise. Each entry is
    // a captureless lambda, which converts to this pointer.
    double (*value)(const packageInfo&);
};

// Latitude and longitude are "published, not interpreted" by the head: a
// head without a position sends zeros, which read as missing.
bool hasPosition(const packageInfo& h)
{
    return h.latitude != 0 || h.longitude != 0;
}

// Order matters: index i of this table matches g.fieldVars[i] and g.fields[i], which defineFields
// and appendPing fill in this same order.
const PingField kFields[] = {
    {"frame_number", NC_UINT, nullptr, "Frame number the head gave the ping", nullptr,
     [](const packageInfo& h) { return double(h.frameSerialNum); }},
    {"work_mode", NC_UBYTE, nullptr, "Work mode index of the head (selects the transmit frequency)", nullptr,
     [](const packageInfo& h) { return double(h.workMode); }},
    {"sound_speed_at_transducer", NC_FLOAT, "m/s", "Sound speed used by the head",
     "speed_of_sound_in_sea_water", [](const packageInfo& h) { return double(h.acousticVelocity); }},
    {"sample_interval", NC_FLOAT, "s", "Time between two range samples (2 x range step / sound speed)", nullptr,
     [](const packageInfo& h) {
         // Two-way travel time. For example, a 0.02 m range step at 1500 m/s gives 2 x 0.02 /
         // 1500, about 2.67e-5 s. A sound speed of zero or less gives NaN, the fill value, instead
         // of dividing by it.
         return h.acousticVelocity > 0 ? 2.0 * double(h.distReso) / double(h.acousticVelocity) : double(kNoValue);
     }},
    {"maximum_range", NC_FLOAT, "m", "Range setting of the head", nullptr,
     [](const packageInfo& h) { return double(h.maxDist); }},
    {"work_cycle", NC_FLOAT, "s", "Ping period", nullptr, [](const packageInfo& h) { return double(h.workCycle); }},
    {"transmit_power", NC_UBYTE, nullptr, "Transmit power setting", nullptr,
     [](const packageInfo& h) { return double(h.power); }},
    {"transmit_signal_mode", NC_UBYTE, nullptr, "Transmit signal mode index", nullptr,
     [](const packageInfo& h) { return double(h.sigModel); }},
    {"tvg_setting", NC_UBYTE, nullptr, "Time-varied gain setting index", nullptr,
     [](const packageInfo& h) { return double(h.TVGSet); }},
    {"tvg_a", NC_FLOAT, nullptr, "Time-varied gain coefficient A", nullptr,
     [](const packageInfo& h) { return double(h.TVGA); }},
    {"tvg_b", NC_FLOAT, nullptr, "Time-varied gain coefficient B", nullptr,
     [](const packageInfo& h) { return double(h.TVGB); }},
    {"tvg_c", NC_FLOAT, nullptr, "Time-varied gain coefficient C", nullptr,
     [](const packageInfo& h) { return double(h.TVGC); }},
    {"gain_brightness", NC_UBYTE, nullptr, "Brightness (gain) setting of the head", nullptr,
     [](const packageInfo& h) { return double(h.brightness); }},
    {"gamma", NC_FLOAT, "1", "Gamma applied by the head", nullptr, [](const packageInfo& h) { return double(h.gamma); }},
    {"window_function", NC_UBYTE, nullptr, "Window function index", nullptr,
     [](const packageInfo& h) { return double(h.windowFunc); }},
    {"platform_heading", NC_FLOAT, "degree", "Heading of the head", "platform_yaw",
     [](const packageInfo& h) { return double(h.yaw); }},
    {"platform_pitch", NC_FLOAT, "degree", "Pitch of the head", "platform_pitch",
     [](const packageInfo& h) { return double(h.pitch); }},
    {"platform_roll", NC_FLOAT, "degree", "Roll of the head", "platform_roll",
     [](const packageInfo& h) { return double(h.roll); }},
    {"transducer_depth", NC_FLOAT, "m", "Depth of the head (pressure reading / 100, as the station shows it)", "depth",
     [](const packageInfo& h) { return double(h.press) / 100.0; }},
    {"temperature_1", NC_FLOAT, "degree_Celsius", "Temperature 1 of the head", nullptr,
     [](const packageInfo& h) { return double(h.temp1); }},
    {"temperature_2", NC_FLOAT, "degree_Celsius", "Temperature 2 of the head", nullptr,
     [](const packageInfo& h) { return double(h.temp2); }},
    {"latitude", NC_FLOAT, "degrees_north", "Latitude of the head (missing when the head sends none)", "latitude",
     [](const packageInfo& h) { return hasPosition(h) ? double(h.latitude) : double(kNoValue); }},
    {"longitude", NC_FLOAT, "degrees_east", "Longitude of the head (missing when the head sends none)", "longitude",
     [](const packageInfo& h) { return hasPosition(h) ? double(h.longitude) : double(kNoValue); }},
    {"doa_frequency", NC_FLOAT, "Hz", "Direction of arrival: frequency of the strongest component", nullptr,
     [](const packageInfo& h) { return double(h.doaFreq); }},
    {"doa_frequency_peak_ratio", NC_FLOAT, "1", "Direction of arrival: peak-to-average ratio of that frequency",
     nullptr, [](const packageInfo& h) { return double(h.doaFregValue); }},
    {"doa_bearing", NC_FLOAT, "degree", "Direction of arrival: bearing", nullptr,
     [](const packageInfo& h) { return double(h.doa); }},
    {"doa_bearing_peak_ratio", NC_FLOAT, "1", "Direction of arrival: peak-to-average ratio of that bearing", nullptr,
     [](const packageInfo& h) { return double(h.doaValue); }},
};

// Writes a text attribute of value.size() bytes without a terminating NUL; char* arguments convert
// to std::string. Passing NC_GLOBAL as var makes it an attribute of the group itself.
int text(int group, int var, const char* name, const std::string& value)
{
    return nc_put_att_text(group, var, name, value.size(), value.data());
}

// The first error of a sequence of netCDF calls.
class Status
{
public:
    // Keeps only the first non-NC_NOERR status. Later calls in the same chain still run, but their
    // results are dropped, so callers check s before any call that needs an id a failed call
    // should have produced.
    Status& operator<<(int status)
    {
        if (m_status == NC_NOERR)
            m_status = status;
        return *this;
    }
    // Lets a Status be compared with NC_NOERR and returned as a plain netCDF status.
    operator int() const { return m_status; }

private:
    int m_status = NC_NOERR;
};

// A 1-D coordinate variable of doubles, written at once.
int coordinate(int group, const char* name, int dim, const std::vector<double>& values, const char* units,
               const char* longName, int* var)
{
    Status s;
    s << nc_def_var(group, name, NC_DOUBLE, 1, &dim, var);
    s << text(group, *var, "units", units) << text(group, *var, "long_name", longName);
    // The values are written only when the definition succeeded, since *var is then valid; values
    // must hold as many elements as the dimension is long.
    if (s == NC_NOERR)
        s << nc_put_var_double(group, *var, values.data());
    return s;
}

// Compressed, shuffled, in chunks of `chunks`.
int compress(int group, int var, const std::size_t* chunks, int deflate)
{
    Status s;
    // Both settings must be made in define mode, right after nc_def_var; the two 1s turn on
    // shuffle and deflate.
    s << nc_def_var_chunking(group, var, NC_CHUNKED, chunks);
    s << nc_def_var_deflate(group, var, 1, 1, deflate);
    return s;
}

int defineFields(Group& g, int timeDim, int deflate)
{
    Status s;
    for (const PingField& f : kFields) {
        int var = -1;
        // Each field is a 1-D variable along ping_time, chunked 1024 pings at a time, which is the
        // block size flushFields writes.
        s << nc_def_var(g.id, f.name, f.type, 1, &timeDim, &var);
        s << compress(g.id, var, &kFieldChunk, deflate);
        if (f.units)
            s << text(g.id, var, "units", f.units);
        s << text(g.id, var, "long_name", f.longName);
        if (f.standardName)
            s << text(g.id, var, "standard_name", f.standardName);
        // Only float fields get a fill value; the integer fields have no missing marker.
        if (f.type == NC_FLOAT)
            s << nc_put_att_float(g.id, var, "_FillValue", NC_FLOAT, 1, &kNoValue);
        // Pushed even when a call failed, so that fieldVars stays in step with kFields by index.
        g.fieldVars.push_back(var);
    }
    return s;
}

} // namespace

std::vector<double> beamBearings(uint32_t beams, double opening)
{
    std::vector<double> bearings(beams);
    // The max avoids a division by zero; with zero beams the loop does nothing and the result is
    // empty. Example: 4 beams over 120 degrees give a step of 30 and beam centres at -45, -15, 15
    // and 45. Four beams over 360 give -180, -90, 0 and 90, so the last beam does not repeat the
    // first.
    const double step = (opening == 360.0 ? 360.0 : opening) / std::max<uint32_t>(beams, 1);
    for (uint32_t b = 0; b < beams; ++b)
        bearings[b] = opening == 360.0 ? -180.0 + b * step : -opening / 2 + (b + 0.5) * step;
    return bearings;
}

int writeFileHeader(int file, const std::string& device, const std::vector<std::string>& sources, int* sonar)
{
    Status s;
    // One timestamp serves as both date_created and the Provenance conversion_time, so the two
    // agree.
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    s << text(file, NC_GLOBAL, "Conventions", "CF-1.7, SONAR-netCDF4-1.0, ACDD-1.3");
    s << text(file, NC_GLOBAL, "sonar_convention_name", "SONAR-netCDF4");
    s << text(file, NC_GLOBAL, "sonar_convention_version", "1.0");
    s << text(file, NC_GLOBAL, "title", "Forward-looking multibeam sonar recording");
    s << text(file, NC_GLOBAL, "summary",
              "Frames of an Orvantis sonar recording as the head sent them: beam data in "
              "/Sonar/Beam_groupN, pictures formed by the head (decoded to 8 bit) in /Sonar/Image_groupN, "
              "one group per frame geometry.");
    s << text(file, NC_GLOBAL, "date_created", now);
    s << text(file, NC_GLOBAL, "instrument", device);
    int provenance = -1;
    s << nc_def_grp(file, "Provenance", &provenance);
    // The Provenance attributes are written only with a valid group id. The sources are joined
    // with a comma and space, so files a and b give "a, b".
    if (s == NC_NOERR) {
        std::string files;
        for (const std::string& f : sources)
            files += (files.empty() ? "" : ", ") + f;
        s << text(provenance, NC_GLOBAL, "conversion_software_name", "orv-convert");
        s << text(provenance, NC_GLOBAL, "conversion_time", now);
        s << text(provenance, NC_GLOBAL, "source_filenames", files);
    }
    // *sonar is the id later passed to defineGroup; the caller must check the returned status
    // before using it.
    s << nc_def_grp(file, "Sonar", sonar);
    if (s == NC_NOERR)
        s << text(*sonar, NC_GLOBAL, "sonar_manufacturer", "Orvantis") << text(*sonar, NC_GLOBAL, "sonar_model", device);
    return s;
}

int defineGroup(int sonar, int index, const GroupKey& key, int deflate, Group* group)
{
    Group& g = *group;
    // Resets every member, so a reused Group starts with no pings, buffered values or field ids.
    g = Group();
    g.key = key;
    // For example, index 2 of a beam key gives Beam_group2; the caller numbers beam and image
    // groups.
    const std::string name = std::string(key.image ? "Image_group" : "Beam_group") + std::to_string(index);
    Status s;
    s << nc_def_grp(sonar, name.c_str(), &g.id);
    // Nothing below can be defined without the group id, so this is the one exit before the
    // dimensions.
    if (s != NC_NOERR)
        return s;
    int dims[3] = {-1, -1, -1};
    // ping_time is unlimited so appendPing can grow it ping by ping. Rows and columns are fixed by
    // the key, which is why a change of geometry needs a new group.
    s << nc_def_dim(g.id, "ping_time", NC_UNLIMITED, &dims[0]);
    s << nc_def_dim(g.id, key.image ? "row" : "range", key.rows, &dims[1]);
    s << nc_def_dim(g.id, key.image ? "column" : "beam", key.columns, &dims[2]);
    s << nc_def_var(g.id, "ping_time", NC_INT64, 1, &dims[0], &g.timeVar);
    s << text(g.id, g.timeVar, "units", "milliseconds since 1970-01-01 00:00:00Z");
    s << text(g.id, g.timeVar, "calendar", "gregorian") << text(g.id, g.timeVar, "axis", "T");
    s << text(g.id, g.timeVar, "standard_name", "time");
    s << text(g.id, g.timeVar, "long_name", "Time of the ping (frame) as the head stamped it, UTC");
    s << compress(g.id, g.timeVar, &kFieldChunk, deflate);
    // Stops before the coordinates, which write data using the dimension ids just defined.
    if (s != NC_NOERR)
        return s;

    std::vector<double> along(key.rows);
    std::vector<double> across(key.columns);
    int rowVar = -1;
    int columnVar = -1;
    const char* coordinates = nullptr;
    if (key.image) {
        // The head's position is the top centre of a fan picture, the centre of a full circle.
        const double rowOrigin = key.opening == 360.0 ? (key.rows - 1) / 2.0 : 0.0;
        for (uint32_t r = 0; r < key.rows; ++r)
            along[r] = (r - rowOrigin) * key.rangeStep;
        for (uint32_t c = 0; c < key.columns; ++c)
            across[c] = (c - (key.columns - 1) / 2.0) * key.rangeStep;
        s << coordinate(g.id, "forward", dims[1], along, "m", "Distance ahead of the head of the picture row",
                        &rowVar);
        s << coordinate(g.id, "starboard", dims[2], across, "m",
                        "Distance to the right of the head's axis of the picture column", &columnVar);
        coordinates = "ping_time forward starboard";
    } else {
        // Sample n lies at n x rangeStep, starting at zero range.
        for (uint32_t r = 0; r < key.rows; ++r)
            along[r] = r * double(key.rangeStep);
        across = beamBearings(key.columns, key.opening);
        s << coordinate(g.id, "range", dims[1], along, "m",
                        "Range of the sample, where the station draws it (sample n at n x range step)", &rowVar);
        s << coordinate(g.id, "bearing", dims[2], across, "degree",
                        "Beam direction from the head's axis, positive to the right, as the station draws it",
                        &columnVar);
        coordinates = "ping_time range bearing";
    }

    // Two-byte samples are stored as unsigned 16 bit and all others as unsigned 8 bit. nc_put_vara
    // in appendPing takes the caller's buffer untyped, so the samples must already have this type.
    const nc_type type = key.sampleBytes == 2 ? NC_USHORT : NC_UBYTE;
    const char* samples = key.image ? "image" : "backscatter_r";
    s << nc_def_var(g.id, samples, type, 3, dims, &g.samplesVar);
    // One ping per chunk: each appendPing call writes exactly one whole chunk, which is why
    // NC_NOFILL below loses nothing.
    const std::size_t chunks[3] = {1, key.rows, key.columns};
    s << compress(g.id, g.samplesVar, chunks, deflate);
    // Every chunk is written whole: filling it first would only cost time.
    s << nc_def_var_fill(g.id, g.samplesVar, NC_NOFILL, nullptr);
    s << text(g.id, g.samplesVar, "coordinates", coordinates) << text(g.id, g.samplesVar, "units", "1");
    if (key.image) {
        s << text(g.id, g.samplesVar, "long_name", "Picture formed by the head, 8-bit grey levels");
        s << text(g.id, g.samplesVar, "comment",
                  "Decoded from the PNG or JPEG the head sent, or its uncompressed samples (16-bit samples "
                  "divided by 256), as the station decodes them; no palette, gamma or frame mixing.");
    } else {
        s << text(g.id, g.samplesVar, "long_name", "Beam samples as recorded (uncalibrated echo level)");
        s << text(g.id, g.samplesVar, "comment",
                  "The head's sample values, unprocessed: no gamma, brightness, palette, frame mixing or "
                  "resampling. Row n of a ping is the range sample n, column b the beam b.");
    }
    // Group attributes (NC_GLOBAL on the group id) record the fixed beam mode and the key's
    // opening in degrees.
    s << text(g.id, NC_GLOBAL, "beam_mode", "horizontal");
    s << nc_put_att_double(g.id, NC_GLOBAL, "opening_angle", NC_DOUBLE, 1, &key.opening);
    // Pushes one id per kFields entry into g.fieldVars; appendPing and flushFields index those ids
    // in step with kFields.
    s << defineFields(g, dims[0], deflate);
    return s;
}

int appendPing(Group& g, const packageInfo& h, const void* samples)
{
    // The ping goes at index g.pings along ping_time. If writing the samples fails, nothing else
    // about the group changes, so the header fields stay in step with the samples.
    const std::size_t start[3] = {g.pings, 0, 0};
    const std::size_t count[3] = {1, g.key.rows, g.key.columns};
    const int status = nc_put_vara(g.id, g.samplesVar, start, count, samples);
    if (status != NC_NOERR)
        return status;
    ++g.pings;
    // utcTime is stored unchanged and is read as milliseconds since 1970 through the units set in
    // defineGroup.
    g.times.push_back((long long)h.utcTime);
    // Sizes the per-field buffers on the first ping; later calls leave them unchanged.
    g.fields.resize(sizeof kFields / sizeof kFields[0]);
    for (std::size_t i = 0; i < g.fields.size(); ++i)
        g.fields[i].push_back(kFields[i].value(h));
    // Flushes once 1024 pings are held. Example: after 2500 pings, two flushes have written the
    // fields of 2048 pings, and 452 wait for the final flushFields.
    return g.times.size() == kFieldChunk ? flushFields(g) : NC_NOERR;
}

int flushFields(Group& g)
{
    // With nothing held there is no call at all, so a final flush after an exact multiple of 1024
    // pings does nothing.
    if (g.times.empty())
        return NC_NOERR;
    Status s;
    // Each block starts where the last one ended, so times and fields land at the same ping
    // indices as their samples.
    const std::size_t start = g.fieldsWritten;
    const std::size_t count = g.times.size();
    s << nc_put_vara_longlong(g.id, g.timeVar, &start, &count, g.times.data());
    // One float buffer serves every float field in turn.
    std::vector<float> singles(count);
    for (std::size_t i = 0; i < g.fields.size() && s == NC_NOERR; ++i) {
        const std::vector<double>& values = g.fields[i];
        if (kFields[i].type == NC_FLOAT) {
            // netCDF refuses a NaN converted from double (its range check), not a float NaN.
            for (std::size_t p = 0; p < count; ++p)
                singles[p] = float(values[p]);
            s << nc_put_vara_float(g.id, g.fieldVars[i], &start, &count, singles.data());
        } else {
            // Integer fields go as doubles; netCDF converts them to the variable type and reports
            // a value out of range as an error.
            s << nc_put_vara_double(g.id, g.fieldVars[i], &start, &count, values.data());
        }
    }
    // The counters advance and the buffers clear whatever the status; the caller stops on the
    // returned error.
    g.fieldsWritten += count;
    g.times.clear();
    for (std::vector<double>& values : g.fields)
        values.clear();
    return s;
}

} // namespace NetCdfLayout
