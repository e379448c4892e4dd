/*
 * Turns the command line into a SimOptions record, starting from its defaults. Every option is
 * declared once in a table that also supplies the help text. Values are then read in a fixed
 * order, with the --load preset applied first so explicit options override it. Structural mistakes
 * (bad address, mode, name or code list) stop parsing at once. Out-of-range numbers are all
 * reported before returning false. Either way exitCode becomes 2, while --help prints and sets it
 * to 0.
 */
#include "SimOptions.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <packageInfo.h>

#include <cstdio>
#include <type_traits>

namespace {

// Parses a comma list such as "1, 7,,200" into {1, 7, 200}. Empty parts are skipped, so an empty
// text gives an empty set with ok true. One unparsable or out-of-range entry empties the whole
// result.
QSet<int> parseCodes(const QString& text, bool& ok)
{
    QSet<int> codes;
    ok = true;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool one = false;
        const int c = part.trimmed().toInt(&one);
        if (!one || c < 0 || c > 255) {
            ok = false;
            return {};
        }
        codes.insert(c);
    }
    return codes;
}

// Reads "hz:range" or "hz:range:avail", so "750000:60:0" gives 750000 Hz, 60 m and unavailable.
// Without a third part availability keeps its default of true. Only the range must be positive;
// the frequency just has to parse.
bool parseMode(const QString& text, WorkModeSpec& m)
{
    const QStringList p = text.split(QLatin1Char(':'));
    if (p.size() < 2 || p.size() > 3)
        return false;
    // c starts true so that a two-part entry passes the availability check.
    bool a = false, b = false, c = true;
    m.frequencyHz = p[0].toFloat(&a);
    m.maxRange = p[1].toFloat(&b);
    if (p.size() == 3) {
        const int v = p[2].toInt(&c);
        c = c && (v == 0 || v == 1);
        m.available = v == 1;
    }
    return a && b && c && m.maxRange > 0;
}

bool parseEndpoint(const QString& text, QHostAddress& addr, quint16& port)
{
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon <= 0)
        return false;
    bool ok = false;
    const int p = text.mid(colon + 1).toInt(&ok);
    if (!ok || p <= 0 || p > 65535 || !addr.setAddress(text.left(colon))
        || addr.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    port = quint16(p);
    return true;
}

// Used only when the command line gives no --mode at all.
std::vector<WorkModeSpec> defaultModes()
{
    // Three imaging frequencies and the passive listening mode (index 3).
    return {{450000.f, 120.f, true}, {750000.f, 60.f, true}, {1200000.f, 30.f, true},
            {37500.f, 100.f, true}};
}

} // namespace

bool parseOptions(const QStringList& args, SimOptions& o, int& exitCode)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated forward-looking multibeam sonar head: answers discovery probes on UDP,\n"
        "obeys the command protocol on TCP and streams data packets on UDP.\n"
        "Log lines on standard output: 'listening ...', 'probe ...', 'rx c=<conn> t=<ms> <hex>',\n"
        "'tx c=<conn> t=<ms> <hex>', 'stream ...', 'summary ...'."));
    p.addHelpOption();
    // Each entry is name, value placeholder and help text; a null placeholder makes a flag that
    // takes no argument.
    struct Opt { const char* name; const char* value; const char* help; };
    const Opt opts[] = {
        {"bind", "addr", "Local IPv4 address for every socket (default 0.0.0.0; only a socket on 0.0.0.0 hears broadcast probes)."},
        {"discovery-port", "port", "UDP port of the discovery responder (default 9001; 0 = any free port)."},
        {"command-port", "port", "TCP port of the command server (default 5007; 0 = any free port)."},
        {"name", "text", "Device name, at most 15 UTF-8 bytes (default OrvSim-01)."},
        {"firmware", "text", "Firmware version text of the version reply."},
        {"mode", "hz:range[:avail]", "Work mode entry: frequency in Hz, range limit in m, availability 0/1. Repeat for each mode, at most 8; mode 3 is the passive (DOA) mode (default 450000:120, 750000:60, 1200000:30, 37500:100)."},
        {"support-word", "n", "Support word of the description record (decimal or 0x hex)."},
        {"base-brightness", "n", "Base brightness of the description record (default 17)."},
        {"mode-25d", nullptr, "Set the 2.5D mode flag."},
        {"aesa-mode", nullptr, "Set the vertical-angle (AESA) mode flag."},
        {"zero-tag", nullptr, "Answer probes with tag 0x00 instead of 0xA0 (the station accepts it only for names starting with Orv)."},
        {"refuse", "codes", "Comma-separated command codes answered with \"ERR\" instead of \"OK\\n\" (not applied)."},
        {"ignore", "codes", "Comma-separated command codes not answered at all (not applied)."},
        {"silent-after", "n", "After n frames on a connection, answer nothing more (the connection stays open)."},
        {"ack-delay", "ms", "Delay every acknowledgement by ms."},
        {"compass-delay", "ms", "Delay of the compass calibration result (default 2000)."},
        {"compass-fail", nullptr, "Compass calibration reports failure (25,0,\"ERR\")."},
        {"pressure-delay", "ms", "Delay of the pressure zeroing result (default 500)."},
        {"stall-upload", "n", "Stop reading the command connection once n bytes of a program upload have arrived (a head that hangs during an update)."},
        {"beams", "n", "Beams per row (default 256)."},
        {"rows", "n", "Range samples per beam (default 500)."},
        {"bits", "8|16", "Sample width of beam data and uncompressed images (default 8)."},
        {"range", "m", "Initial range in metres (default 50)."},
        {"work-cycle", "s", "Initial work cycle in seconds (default 0.1; 0 = automatic)."},
        {"opening", "deg", "Horizontal opening angle in degrees (default 120)."},
        {"data-source", "0..4", "Initial data source: 0 beams, 1 demodulation, 2 uncompressed, 3 PNG, 4 JPEG."},
        {"channels", "n", "Channels of demodulation frames (default 32)."},
        {"demod-rows", "n", "Rows of demodulation frames (default 512)."},
        {"doa-bins", "n", "Bins of each direction-of-arrival spectrum (default 256, at most 346)."},
        {"fan-height", "n", "Height in pixels of head-formed fan images (default 400)."},
        {"loss", "p", "Drop each packet with probability p."},
        {"reorder", "p", "Swap a packet with the next one with probability p."},
        {"duplicate", "p", "Send a packet twice with probability p."},
        {"corrupt", "p", "Give a packet a bad data-width code (4 or 20) with probability p."},
        {"drop-index", "k", "Drop packet k of every frame."},
        {"pause-every", "s", "Pause the stream every s seconds ..."},
        {"pause-ms", "ms", "... for ms milliseconds."},
        {"flood", "s", "Before the first frame, send s seconds of malformed datagrams (random headers of every type and width, huge counts, NaN and infinite ranges and angles, empty, truncated and over-long datagrams, broken PNG/JPEG frames with lying avoidance blocks), then the normal stream."},
        {"flood-rate", "n", "Malformed datagrams per second during --flood (default 10000)."},
        {"seed", "n", "Seed of the fault and speckle generators (default 1)."},
        {"load", nullptr, "Load preset: 512 beams x 2000 rows x 16 bit at 40 Hz (range 15 m)."},
        {"stream-to", "addr:port", "Start streaming at once to addr:port, without a command connection."},
        {"passive", nullptr, "Start in passive detection (direction-of-arrival frames)."},
        {"started", nullptr, "Ping from power-on: stream as soon as command 0 sets a destination, without a start command."},
        {"frames", "n", "Exit after n frames have been streamed."},
        {"seconds", "s", "Exit after s seconds."},
        {"replay", "file", "Stream the packets of a .DB recording instead of the synthetic scene."},
        {"loop", nullptr, "Start the recording again at its end."},
        {"replay-speed", "x", "Replay speed factor (default 1)."},
    };
    for (const Opt& d : opts) {
        QCommandLineOption opt(QString::fromLatin1(d.name), QString::fromUtf8(d.help));
        if (d.value)
            opt.setValueName(QString::fromLatin1(d.value));
        p.addOption(opt);
    }

    QTextStream err(stderr);
    // Prints the message, sets exit code 2 and returns false, so each hard error is a single
    // return statement.
    auto fail = [&](const QString& msg) {
        err << "sonar-sim: " << msg << "\n";
        exitCode = 2;
        return false;
    };
    // Unknown options and missing option values end up here with the parser's own message.
    if (!p.parse(args))
        return fail(p.errorText());
    // Help is not an error: the text goes to standard output and exitCode 0 makes main exit
    // successfully.
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText()), stdout);
        exitCode = 0;
        return false;
    }
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    auto val = [&](const char* n) { return p.value(QString::fromLatin1(n)); };
    auto isSet = [&](const char* n) { return p.isSet(QString::fromLatin1(n)); };
    bool ok = true;
    // Leaves dst untouched when the option is absent. Base 0 accepts decimal, 0x hex and
    // leading-zero octal, so "0x10" gives 16 and "010" gives 8. A bad value prints a message and
    // clears ok, but parsing goes on, so several bad values are all reported.
    auto toInt = [&](const char* n, int lo, int hi, int& dst) {
        if (!isSet(n))
            return;
        bool one = false;
        const qlonglong v = val(n).toLongLong(&one, 0);
        if (!one || v < lo || v > hi) {
            ok = false;
            err << "sonar-sim: --" << n << " wants an integer in " << lo << ".." << hi << "\n";
            return;
        }
        dst = int(v);
    };
    // Same pattern for real values. dst may be float or double, and the checked value is converted
    // to dst's own type, so --range 12.5 lands in the float field.
    auto toReal = [&](const char* n, double lo, double hi, auto& dst) {
        if (!isSet(n))
            return;
        bool one = false;
        const double v = val(n).toDouble(&one);
        if (!one || v < lo || v > hi) {
            ok = false;
            err << "sonar-sim: --" << n << " wants a number in " << lo << ".." << hi << "\n";
            return;
        }
        dst = std::remove_reference_t<decltype(dst)>(v);
    };

    // The preset is applied before the individual options, so --load --rows 1000 gives 512 beams
    // and 1000 rows.
    if (isSet("load")) {
        o.beams = 512;
        o.rows = 2000;
        o.sampleBits = 16;
        o.workCycle = 0.025f;
        o.range = 15.0f;
    }

    // Fails both when the text is no address and when it parses as IPv6.
    if (isSet("bind") && (!o.bindAddress.setAddress(val("bind"))
                          || o.bindAddress.protocol() != QAbstractSocket::IPv4Protocol))
        return fail(QStringLiteral("--bind wants an IPv4 address"));
    // Ports pass through an int because toInt writes int; the 0..65535 bound makes the narrowing
    // back exact.
    int port = o.discoveryPort;
    toInt("discovery-port", 0, 65535, port);
    o.discoveryPort = quint16(port);
    port = o.commandPort;
    toInt("command-port", 0, 65535, port);
    o.commandPort = quint16(port);
    if (isSet("name")) {
        o.deviceName = val("name");
        // The limit counts UTF-8 bytes, not characters, so a name with multi-byte letters hits it
        // sooner.
        if (o.deviceName.toUtf8().size() > 15)
            return fail(QStringLiteral("--name is longer than 15 bytes"));
    }
    if (isSet("firmware"))
        o.firmware = val("firmware");
    // Each --mode adds one entry in command-line order, and the first bad entry stops parsing.
    for (const QString& m : p.values(QStringLiteral("mode"))) {
        WorkModeSpec spec;
        if (!parseMode(m, spec))
            return fail(QStringLiteral("--mode wants hz:range[:0|1], got %1").arg(m));
        o.modes.push_back(spec);
    }
    // Checked after all entries are collected; the defaults take over only when none were given.
    if (o.modes.size() > 8)
        return fail(QStringLiteral("at most 8 work modes"));
    if (o.modes.empty())
        o.modes = defaultModes();
    if (isSet("support-word")) {
        bool one = false;
        // Base 0 lets the support word be written as decimal or 0x hex.
        o.supportWord = val("support-word").toUInt(&one, 0);
        if (!one)
            return fail(QStringLiteral("--support-word wants an unsigned number"));
    }
    // Goes through an int for the same reason as the ports; the 0..255 bound fits uint8_t.
    int v = o.baseBrightness;
    toInt("base-brightness", 0, 255, v);
    o.baseBrightness = uint8_t(v);
    o.mode25D = isSet("mode-25d");
    o.aesaModeFlag = isSet("aesa-mode");
    o.zeroTag = isSet("zero-tag");
    if (isSet("refuse")) {
        bool one = false;
        o.refuseCodes = parseCodes(val("refuse"), one);
        if (!one)
            return fail(QStringLiteral("--refuse wants codes 0..255 separated by commas"));
    }
    if (isSet("ignore")) {
        bool one = false;
        o.ignoreCodes = parseCodes(val("ignore"), one);
        if (!one)
            return fail(QStringLiteral("--ignore wants codes 0..255 separated by commas"));
    }
    // These keep their defaults when absent. silentAfter and stallUploadAfter default to -1, a
    // value their option ranges, starting at 0, cannot produce.
    toInt("silent-after", 0, 1 << 30, o.silentAfter);
    toInt("ack-delay", 0, 600000, o.ackDelayMs);
    toInt("stall-upload", 0, 1 << 30, o.stallUploadAfter);
    toInt("compass-delay", 0, 600000, o.compassDelayMs);
    o.compassFails = isSet("compass-fail");
    toInt("pressure-delay", 0, 600000, o.pressureDelayMs);

    toInt("beams", 1, 2772, o.beams);
    toInt("rows", 16, 8000, o.rows);
    // toInt only bounds the width to 8..16; the next check narrows it to exactly 8 or 16, so
    // --bits 12 passes here and fails there.
    toInt("bits", 8, 16, o.sampleBits);
    if (o.sampleBits != 8 && o.sampleBits != 16)
        return fail(QStringLiteral("--bits wants 8 or 16"));
    toReal("range", 1.0, 2000.0, o.range);
    toReal("work-cycle", 0.0, 10.0, o.workCycle);
    toReal("opening", 3.0, 360.0, o.opening);
    // The accepted range comes from the packet type enum, from BeamData up to SectorJpeg.
    toInt("data-source", VoDovuzidEVE::PacketType::BeamData, VoDovuzidEVE::PacketType::SectorJpeg, o.dataSource);
    toInt("channels", 1, 1386, o.channels);
    toInt("demod-rows", 1, 8000, o.demodRows);
    toInt("doa-bins", 2, 346, o.doaBins);
    toInt("fan-height", 16, 1000, o.fanHeight);

    // Each fault option is a probability from 0 to 1 inclusive.
    toReal("loss", 0.0, 1.0, o.loss);
    toReal("reorder", 0.0, 1.0, o.reorder);
    toReal("duplicate", 0.0, 1.0, o.duplicate);
    toReal("corrupt", 0.0, 1.0, o.corrupt);
    toInt("drop-index", 0, 65535, o.dropIndex);
    toReal("pause-every", 0.0, 86400.0, o.pauseEverySeconds);
    toInt("pause-ms", 0, 600000, o.pauseMs);
    toReal("flood", 0.0, 3600.0, o.floodSeconds);
    toInt("flood-rate", 1, 100000, o.floodRate);
    // The seed goes through an int, so it is limited to 0..2^30 even though the field is 32-bit
    // unsigned.
    int seed = int(o.seed);
    toInt("seed", 0, 1 << 30, seed);
    o.seed = uint32_t(seed);

    // Address and port are written only when the endpoint parses; otherwise parsing stops.
    if (isSet("stream-to") && !parseEndpoint(val("stream-to"), o.streamToAddress, o.streamToPort))
        return fail(QStringLiteral("--stream-to wants an IPv4 addr:port"));
    o.passive = isSet("passive");
    o.started = isSet("started");
    // The option's floor is 1, so maxFrames is 0 only when --frames is absent.
    int frames = 0;
    toInt("frames", 1, 1 << 30, frames);
    o.maxFrames = frames;
    // The lower bound 0.001 keeps a given --seconds positive; maxSeconds stays 0 when the option
    // is absent.
    toReal("seconds", 0.001, 86400.0, o.maxSeconds);
    // value() returns an empty string for an absent option, so replayFile is empty unless a file
    // was named.
    o.replayFile = val("replay");
    o.replayLoop = isSet("loop");
    toReal("replay-speed", 0.01, 100.0, o.replaySpeed);

    if (o.sampleBits == 16 && o.beams > 2772)
        return fail(QStringLiteral("16-bit rows of more than 2772 beams do not fit a packet"));
    // Reached only after every numeric option has been checked, so all range errors are printed
    // before failing with exit code 2.
    if (!ok) {
        exitCode = 2;
        return false;
    }
    return true;
}
