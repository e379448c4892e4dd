// orv-convert nc as an analyst uses it: the file read back with
// python3-netcdf4 (tests/netcdf/read_nc.py) holds the recording's samples,
// coordinates and header fields; other frame types, failures, usage errors
// and Ctrl-C behave as in the other commands.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "ConvertRun.h"
#include "ExportSupport.h"

using namespace exporttest;

namespace {

// What read_nc.py found in the file; empty when it could not read it.
QJsonObject readBack(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READ_NC_PATH), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QList<double> numbers(const QJsonValue& array)
{
    QList<double> out;
    for (const QJsonValue& v : array.toArray())
        out << v.toDouble();
    return out;
}

// A beam frame of W beams x H rows; 16-bit samples when wide. Rows are
// spread over packets of `rowsPerPacket` rows.
QByteArray beams(uint32_t frame, uint16_t W, uint32_t H, bool wide, float range, QByteArray* samples)
{
    packageInfo h = beamHeader(frame, W, H);
    h.dataWidth = wide ? 1 : 0;
    h.maxDist = range;
    h.distReso = range / float(H);
    h.rowNumPerPack = wide ? 2 : 1;
    h.yaw = 12.5f;
    h.press = 1234.f;
    h.latitude = 43.5f;
    h.longitude = 16.25f;
    h.doa = -7.5f;
    QByteArray bytes(int(W * H * (wide ? 2 : 1)), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + int(frame) * 13 + i / 97) & 0xff);
    *samples += bytes;
    return frameRecords(h, bytes, int(W * h.rowNumPerPack * (wide ? 2 : 1)));
}

// A demodulation frame: the analysis file has no place for it.
QByteArray demodulationFrame(uint32_t frame)
{
    packageInfo h = beamHeader(frame, 32, 4);
    h.packType = VoDovuzidEVE::PacketType::Demodulation;
    h.dataHeight = 0;
    return frameRecords(h, QByteArray(32 * 4, '\x10'), 32);
}

} // namespace

// Beam frames of two sizes (the range changed while recording) and 16-bit
// frames: one group each, samples equal to the recording's bytes, the
// coordinates as the station draws the fan, the header fields per ping.
TEST(NetCdfExport, BeamDataAsRecordedOneGroupPerGeometry)
{
    QTemporaryDir dir;
    QByteArray narrow;
    QByteArray wider;
    QByteArray wide16;
    QByteArray recording;
    recording += beams(1, 64, 100, false, 20.f, &narrow);
    recording += beams(2, 64, 100, false, 20.f, &narrow);
    recording += beams(3, 80, 120, false, 30.f, &wider);
    recording += beams(4, 64, 100, false, 20.f, &narrow);
    recording += beams(5, 48, 50, true, 10.f, &wide16);
    recording += demodulationFrame(6);
    const QString path = dir.filePath("survey.DB");
    writeFile(path, recording);

    const Outcome r = convert({"nc", path});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(" -> " + dir.filePath("survey.nc") +
                               " (5 pings in 3 groups; 1 demodulation frames skipped)\n"))
        << r.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"survey.DB", "survey.nc"}));

    const QJsonObject nc = readBack(dir.filePath("survey.nc"));
    EXPECT_EQ(nc["format"].toString(), "NETCDF4");
    EXPECT_TRUE(nc["attrs"]["Conventions"].toString().contains("SONAR-netCDF4"));
    EXPECT_EQ(nc["attrs"]["instrument"].toString(), "TestHead");
    const QJsonObject groups = nc["groups"].toObject();
    ASSERT_EQ(groups.keys(), QStringList({"Beam_group1", "Beam_group2", "Beam_group3"}));

    struct Expected {
        const char* group;
        int pings, rows, beams;
        const char* dtype;
        QByteArray samples;
        QList<double> frames;
        double rangeStep;
    };
    const Expected expected[] = {
        {"Beam_group1", 3, 100, 64, "uint8", narrow, {1, 2, 4}, 0.2},
        {"Beam_group2", 1, 120, 80, "uint8", wider, {3}, 0.25},
        {"Beam_group3", 1, 50, 48, "uint16", wide16, {5}, 0.2},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.group);
        const QJsonObject g = groups[e.group].toObject();
        EXPECT_EQ(g["dims"]["ping_time"].toInt(), e.pings);
        EXPECT_EQ(g["dims"]["range"].toInt(), e.rows);
        EXPECT_EQ(g["dims"]["beam"].toInt(), e.beams);
        EXPECT_EQ(g["sample_dims"].toArray(), QJsonArray({"ping_time", "range", "beam"}));
        EXPECT_EQ(g["dtype"].toString(), e.dtype);
        EXPECT_EQ(QByteArray::fromBase64(g["samples"].toString().toLatin1()), e.samples);
        const QJsonObject vars = g["vars"].toObject();
        EXPECT_EQ(numbers(vars["frame_number"]), e.frames);
        const QList<double> range = numbers(vars["range"]);
        ASSERT_EQ(range.size(), e.rows);
        EXPECT_DOUBLE_EQ(range[0], 0.0);
        EXPECT_NEAR(range[1], e.rangeStep, 1e-6);
        // Beam b of B in a fan of 120 degrees at -60 + (b + 1/2) 120 / B.
        const QList<double> bearing = numbers(vars["bearing"]);
        ASSERT_EQ(bearing.size(), e.beams);
        EXPECT_NEAR(bearing.first(), -60.0 + 60.0 / e.beams, 1e-9);
        EXPECT_NEAR(bearing.last(), 60.0 - 60.0 / e.beams, 1e-9);
        EXPECT_NEAR(numbers(vars["platform_heading"]).first(), 12.5, 1e-6);
        EXPECT_NEAR(numbers(vars["transducer_depth"]).first(), 12.34, 1e-5);
        EXPECT_NEAR(numbers(vars["latitude"]).first(), 43.5, 1e-6);
        EXPECT_NEAR(numbers(vars["doa_bearing"]).first(), -7.5, 1e-6);
        EXPECT_NEAR(numbers(vars["sound_speed_at_transducer"]).first(), 1500, 1e-6);
        EXPECT_NEAR(numbers(vars["sample_interval"]).first(), 2 * e.rangeStep / 1500, 1e-9);
        // Chunked by ping, deflated and shuffled.
        EXPECT_EQ(g["chunking"].toArray(), QJsonArray({1, e.rows, e.beams}));
        EXPECT_TRUE(g["filters"]["zlib"].toBool());
        EXPECT_TRUE(g["filters"]["shuffle"].toBool());
        EXPECT_EQ(g["filters"]["complevel"].toInt(), 1);
    }
    // Times as UTC from the header's milliseconds; units and names for CF readers.
    const QJsonObject first = groups["Beam_group1"].toObject();
    EXPECT_EQ(first["times"].toArray().first().toString(), "2024-03-07 14:05:09.142000");
    EXPECT_EQ(numbers(first["vars"]["ping_time"]).first(), 1709820309142.0);
    const QJsonObject attrs = first["attrs"].toObject();
    EXPECT_EQ(attrs["ping_time"]["standard_name"].toString(), "time");
    EXPECT_EQ(attrs["range"]["units"].toString(), "m");
    EXPECT_EQ(attrs["bearing"]["units"].toString(), "degree");
    EXPECT_EQ(attrs["backscatter_r"]["coordinates"].toString(), "ping_time range bearing");
    EXPECT_EQ(attrs["sound_speed_at_transducer"]["standard_name"].toString(), "speed_of_sound_in_sea_water");
}

// Pictures the head formed (PNG, and raw 16-bit of the same size) are
// written decoded to 8 bit into one group, with the picture's own metric
// coordinates.
TEST(NetCdfExport, DevicePicturesDecodedToEightBit)
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = uchar(x * 5 + y);
    packageInfo raw = beamHeader(2, 40, 30);
    raw.packType = VoDovuzidEVE::PacketType::SectorRaw;
    raw.dataWidth = 1;
    raw.rowNumPerPack = 2;
    QByteArray wide(40 * 30 * 2, '\0');
    for (int i = 0; i < 40 * 30; ++i)
        wide[2 * i + 1] = char(i % 251); // the high byte is what 8 bit keeps
    writeFile(dir.filePath("pictures.DB"), imageFrame(1, 3, picture) + frameRecords(raw, wide, 80 * 2) +
                                                imageFrame(3, 3, picture));

    const Outcome r = convert({"nc", dir.filePath("pictures.DB"), "--deflate", "4"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject groups = readBack(dir.filePath("pictures.nc"))["groups"].toObject();
    ASSERT_EQ(groups.keys(), QStringList({"Image_group1"}));
    const QJsonObject png = groups["Image_group1"].toObject();
    EXPECT_EQ(png["sample_dims"].toArray(), QJsonArray({"ping_time", "row", "column"}));
    EXPECT_EQ(png["dtype"].toString(), "uint8");
    EXPECT_EQ(png["filters"]["complevel"].toInt(), 4);
    EXPECT_EQ(numbers(png["vars"]["frame_number"]), QList<double>({1, 2, 3}));
    QByteArray pixels;
    for (int y = 0; y < picture.height(); ++y)
        pixels += QByteArray(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width());
    QByteArray high;
    for (int i = 0; i < 40 * 30; ++i)
        high += char(i % 251);
    EXPECT_EQ(QByteArray::fromBase64(png["samples"].toString().toLatin1()), pixels + high + pixels);
    // The fan's radius is the picture's height: 20 m over 30 rows.
    const QList<double> forward = numbers(png["vars"]["forward"]);
    EXPECT_DOUBLE_EQ(forward.first(), 0.0);
    EXPECT_NEAR(forward.last(), 29 * 20.0 / 30, 1e-5);
    EXPECT_NEAR(numbers(png["vars"]["starboard"]).first(), -19.5 * 20.0 / 30, 1e-5);
}

// Failures and usage errors as in the other commands: one line per failed
// file, nothing left behind, status 1 or 2.
TEST(NetCdfExport, FailuresAndUsageErrors)
{
    QTemporaryDir dir;
    QByteArray ignored;
    const QString good = dir.filePath("good.DB");
    writeFile(good, beams(1, 16, 10, false, 5.f, &ignored));
    const QString demodOnly = dir.filePath("demod.DB");
    writeFile(demodOnly, demodulationFrame(1) + demodulationFrame(2));
    const QString missing = dir.filePath("missing.DB");

    const Outcome r = convert({"nc", missing, demodOnly, good, "--quiet"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("orv-convert: " + missing + ": no such file\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("orv-convert: " + demodOnly + ": no beam data or picture frame to write\n"))
        << r.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"demod.DB", "good.DB", "good.nc"}));

    struct Usage {
        QStringList args;
        const char* message;
    };
    const Usage usage[] = {
        {{"nc", good, "--deflate", "9"}, "--deflate needs a level from 1 to 4"},
        {{"nc", good, "--deflate"}, "--deflate needs a level from 1 to 4"},
        {{"evd", good, "--deflate", "2"}, "--deflate belongs to the nc command"},
        {{"nc"}, "no recording given"},
    };
    for (const Usage& u : usage) {
        const Outcome bad = convert(u.args);
        EXPECT_EQ(bad.status, 2) << u.message;
        EXPECT_TRUE(bad.err.contains(u.message)) << bad.err.toStdString();
    }
}

// Ctrl-C while the second file converts: the first file stays, complete;
// the second's temporary file is removed; status 130.
TEST(NetCdfExport, InterruptRemovesTheOutputBeingWritten)
{
    QTemporaryDir dir;
    QByteArray ignored;
    writeFile(dir.filePath("a.DB"), beams(1, 16, 10, false, 5.f, &ignored));
    QByteArray big;
    for (uint32_t f = 1; f <= 300; ++f)
        big += beams(f, 512, 200, true, 50.f, &ignored);
    writeFile(dir.filePath("b.DB"), big);

    QProcess p;
    p.start(QStringLiteral(ORV_CONVERT_PATH), {"nc", dir.filePath("a.DB"), dir.filePath("b.DB"), "--deflate", "4"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray err;
    ASSERT_TRUE(waitUntil(
        [&] {
            err += p.readAllStandardError();
            return err.contains("a.nc") || p.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_EQ(p.state(), QProcess::Running) << "the conversion ended before it could be interrupted";
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(QString::fromLocal8Bit(err + p.readAllStandardError()).contains("interrupted"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.DB", "a.nc", "b.DB"}));
}
