/*
 * Holds the head's settings as command frames change them, and builds the records the head reports
 * about itself. The constructor copies the fixed options into the settings, applies work mode 0 to
 * cap the range, and keeps that state as the saved configuration. apply() reads one frame by its
 * code byte, checks the argument, updates the settings and then emits settingsChanged, even when
 * it returns a refusal note. descriptionRecord, parameterBlock and versionReply only read the
 * options and the current settings.
 */
#include "HeadState.h"

#include "CommandFrames.h"

#include <QDateTime>

#include <packageInfo.h>

#include <algorithm>
#include <cstring>

using namespace CommandFrames;

namespace {

// Numeric record fields are stored low byte first at fixed offsets in a buffer that is already
// sized.
void putU16(QByteArray& b, int off, uint16_t v)
{
    b[off] = char(v & 0xff);
    b[off + 1] = char(v >> 8);
}

void putU32(QByteArray& b, int off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xff);
}

// The float's bit pattern is copied with memcpy and written as a little-endian 32-bit word.
void putF32(QByteArray& b, int off, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    putU32(b, off, u);
}

} // namespace

HeadState::HeadState(const SimOptions& o, QObject* parent)
    : QObject(parent), m_options(o)
{
    HeadSettings& s = m_settings;
    s.deviceName = o.deviceName.toStdString();
    s.beams = o.beams;
    s.rows = o.rows;
    s.sampleBits = o.sampleBits;
    s.opening = o.opening;
    s.channels = o.channels;
    s.demodRows = o.demodRows;
    s.doaBins = o.doaBins;
    s.fanHeight = o.fanHeight;
    s.workCycle = o.workCycle;
    s.dataSource = uint8_t(o.dataSource);
    s.passive = o.passive;
    s.started = o.started;
    s.brightness = o.baseBrightness;
    // Mode 0 sets modeMaxRange before the range is clamped. If mode 0 is unavailable, its note is
    // dropped and modeMaxRange keeps the HeadSettings default.
    applyWorkMode(0);
    // For example, a 200 m range option under a 120 m mode starts at 120 m.
    s.maxDist = std::min(o.range, s.modeMaxRange);
    // RestoreFactory returns to this starting state until a SaveConfig replaces it.
    m_saved = s;
}

QString HeadState::applyWorkMode(uint8_t mode)
{
    // An index past the mode table, or a mode marked unavailable, leaves every setting unchanged.
    if (mode >= m_options.modes.size() || !m_options.modes[mode].available)
        return QStringLiteral("work mode %1 not available").arg(mode);
    const WorkModeSpec& spec = m_options.modes[mode];
    m_settings.workMode = mode;
    m_settings.modeMaxRange = spec.maxRange;
    // Switching to a shorter mode pulls the current range down. Switching back to a longer mode
    // does not raise it again.
    m_settings.maxDist = std::min(m_settings.maxDist, spec.maxRange);
    return {};
}

QString HeadState::apply(const QByteArray& f)
{
    HeadSettings& s = m_settings;
    // The code byte is at offset 3 and arguments start at offset 4. Callers pass complete frames,
    // so lengths are not checked here.
    const auto code = uint8_t(f[3]);
    QString note;
    // Each lambda re-reads the argument bytes on every call; they hold no cached value.
    auto byteArg = [&] { return uint8_t(f[4]); };
    auto realArg = [&] { return f32(f, 4); };
    switch (code) {
    case RecvIpPort:
        s.destAddress = u32(f, 4);
        s.destPort = u16(f, 8);
        break;
    case SyncMode: s.syncModel = byteArg(); break;
    case WorkCycle:
        // Zero is accepted and selects the automatic period in effectiveCycle.
        if (realArg() < 0 || realArg() > 10)
            note = QStringLiteral("work cycle %1 s out of range").arg(realArg());
        else
            s.workCycle = realArg();
        break;
    case WorkMode: note = applyWorkMode(byteArg()); break;
    case Start: s.started = byteArg() != 0; break;
    case MaxRange:
        // The negated comparison also refuses NaN as well as values below 1 m. Accepted ranges are
        // capped by the current mode's maximum.
        if (!(realArg() >= 1.0f))
            note = QStringLiteral("range %1 m out of range").arg(realArg());
        else
            s.maxDist = std::min(realArg(), s.modeMaxRange);
        break;
    case PassiveDetection: s.passive = byteArg() != 0; break;
    case DoaFrequency:
        if (realArg() > 0)
            s.doaFrequency = realArg();
        break;
    case TxPower: s.power = byteArg(); break;
    case SignalMode: s.sigModel = byteArg(); break;
    case TvgPreset: s.TVGSet = byteArg(); break;
    // The value is clamped before the cast so the float-to-uint32 conversion stays in range.
    case SyncDelay: s.syncDelay = uint32_t(std::clamp(realArg(), 0.0f, 4.0e9f)); break;
    case SoundSpeed:
        if (realArg() < 1000.0f || realArg() > 2000.0f)
            note = QStringLiteral("sound speed %1 m/s out of range").arg(realArg());
        else
            s.soundSpeed = realArg();
        break;
    case DataSource:
        // A data source names the packet type the head sends; DOA comes with passive detection.
        if (byteArg() > VoDovuzidEVE::PacketType::SectorJpeg)
            note = QStringLiteral("data source %1 unknown").arg(byteArg());
        else
            s.dataSource = byteArg();
        break;
    case WindowFunction: s.windowFunc = byteArg(); break;
    case AdvancedTvg:
        s.tvgA = f32(f, 4);
        s.tvgB = f32(f, 8);
        s.tvgC = f32(f, 12);
        break;
    case Brightness: s.brightness = byteArg(); break;
    case RangeResolution:
        if (!(realArg() > 0.0f))
            note = QStringLiteral("range resolution %1 m refused").arg(realArg());
        else
            s.distReso = realArg();
        break;
    case AngleResolution:
        if (!(realArg() > 0.0f) || realArg() > 360.0f)
            note = QStringLiteral("angle resolution %1 refused").arg(realArg());
        else
            s.angleReso = realArg();
        break;
    case UtcTime:
        // Keeping an offset rather than a timestamp keeps the value meaningful as the local clock
        // advances.
        s.utcOffsetMs = int64_t(u64(f, 4)) - QDateTime::currentMSecsSinceEpoch();
        break;
    case DynamicImprove: s.dynImprove = byteArg(); break;
    case UdpUpload: s.udpUpload = byteArg() != 0; break;
    // The snapshot covers every field, including stream control and the time offset.
    case SaveConfig: m_saved = s; break;
    case RestoreFactory: {
        // Restore brings back the saved settings but keeps this session's stream-control fields
        // and time offset. A restore therefore neither stops nor redirects a running stream.
        const HeadSettings keep = s;
        s = m_saved;
        s.started = keep.started;
        s.udpUpload = keep.udpUpload;
        s.destAddress = keep.destAddress;
        s.destPort = keep.destPort;
        s.utcOffsetMs = keep.utcOffsetMs;
        break;
    }
    case Gamma: s.gamma = realArg(); break;
    case VerticalAngle: s.verAngle = realArg(); break;
    case Trx25DDirectionAngle: s.trx25DDirection = realArg(); break;
    case AesaMode: s.aesaMode = byteArg(); break;
    // Accepted; nothing in the data stream shows them.
    case ShortSetting35: case DefaultIp: case StaticIpEnable: case DetectionThreshold:
    case MedianFilter: case FirN: case CentreFrequency:
    case CompassCalibration: case PressureZero: case Command37: case Heartbeat:
    case VersionQuery: case ParamQuery: case ReceiverUpdate: case AppUpdate:
    case AesaSetting81: case AesaSetting82: case AesaSetting83: case AesaSetting85:
    case AesaPair86:
        break;
    // Unknown codes still fall through to the settingsChanged emit below.
    default:
        note = QStringLiteral("unknown code %1").arg(code);
        break;
    }
    // PressureZero is otherwise among the ignored codes. The counter is bumped on every such
    // frame, even though no other field changes.
    if (code == PressureZero)
        ++s.pressureZeroCount;
    emit settingsChanged();
    return note;
}

// Sets every condition streaming() checks: started, udpUpload and a destination port. The port
// must be nonzero for streaming() to hold.
void HeadState::autostart(uint32_t address, uint16_t port)
{
    m_settings.destAddress = address;
    m_settings.destPort = port;
    m_settings.started = true;
    m_settings.udpUpload = true;
    emit settingsChanged();
}

QByteArray HeadState::descriptionRecord() const
{
    // The record is zero-filled, so any byte not written below reads as zero.
    QByteArray r(int(VoDovuzidEVE::kDeviceRecordSize), '\0');
    // The first byte is a tag chosen by the zeroTag option.
    r[0] = char(m_options.zeroTag ? 0x00 : 0xA0);
    // The name is cut to 15 bytes and fills bytes 1..15, so byte 16 always stays zero.
    const QByteArray name = m_options.deviceName.toUtf8().left(15);
    std::memcpy(r.data() + 1, name.constData(), size_t(name.size()));
    putU32(r, 24, m_options.supportWord);
    const int n = int(m_options.modes.size());
    r[28] = char(n);
    r[29] = char(m_options.baseBrightness);
    // Each mode gets an availability byte at 30+i and a 96-byte entry from offset 128, with
    // frequency at +0 and maximum range at +56. For example, mode 2 writes at 32, 320 and 376.
    for (int i = 0; i < n; ++i) {
        r[30 + i] = char(m_options.modes[size_t(i)].available ? 1 : 0);
        putF32(r, 128 + 96 * i, m_options.modes[size_t(i)].frequencyHz);
        putF32(r, 128 + 96 * i + 56, m_options.modes[size_t(i)].maxRange);
    }
    r[38] = char(m_options.mode25D ? 1 : 0);
    r[39] = char(m_options.aesaModeFlag ? 1 : 0);
    return r;
}

// The parameter block follows the layout of the settings record the station
// knows (100 bytes): 2 spare bytes, sync mode, power, period, minimum and
// maximum range, signal mode, TVG preset, data source, window, sync delay,
// sound speed, TVG A/B/C, angle and range resolution, brightness, started,
// destination address and port, phase angle and mode, work mode, 38 spare.
QByteArray HeadState::parameterBlock() const
{
    const HeadSettings& s = m_settings;
    QByteArray b(100, '\0');
    b[2] = char(s.syncModel);
    b[3] = char(s.power);
    // Reports the period actually used, so an automatic setting of 0 shows as the computed cycle.
    putF32(b, 4, s.effectiveCycle());
    // The minimum range is always reported as 0.2 m.
    putF32(b, 8, 0.2f);
    putF32(b, 12, s.maxDist);
    b[16] = char(s.sigModel);
    b[17] = char(s.TVGSet);
    b[18] = char(s.dataSource);
    b[19] = char(s.windowFunc);
    putU32(b, 20, s.syncDelay);
    putF32(b, 24, s.soundSpeed);
    putF32(b, 28, s.tvgA);
    putF32(b, 32, s.tvgB);
    putF32(b, 36, s.tvgC);
    putF32(b, 40, s.headerAngle());
    putF32(b, 44, s.rowResolution());
    b[48] = char(s.brightness);
    b[49] = char(s.started ? 1 : 0);
    // The address bytes go most significant first, unlike the little-endian numeric fields. For
    // example, host value 0x01020304 gives bytes 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        b[50 + i] = char((s.destAddress >> (24 - 8 * i)) & 0xff);
    putU16(b, 54, s.destPort);
    putF32(b, 56, s.trx25DDirection);
    b[60] = char(s.aesaMode);
    b[61] = char(s.workMode);
    return b;
}

// The reply is laid out as the query code, a zero byte, the firmware string in UTF-8, then a
// terminating zero.
QByteArray HeadState::versionReply() const
{
    QByteArray r;
    r.append(char(VersionQuery));
    r.append('\0');
    r.append(m_options.firmware.toUtf8());
    r.append('\0');
    return r;
}
