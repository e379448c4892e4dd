/*
 * Measures command frames and reads their little-endian fields. split looks at a buffer that
 * starts at a "CMD" header and takes the code byte at offset 3. It asks fixedLength for the frame
 * size, except for upload codes, which take their size from the 32-bit total at offset 4; that
 * total must lie between 8 and kMaxUploadFrame. The caller finds the header with findHeader,
 * splits, and then decodes payload fields with u16, u32, u64 and f32.
 */
#include "CommandFrames.h"

#include <cstring>

namespace CommandFrames {

// Sets *known to true first, so only the default branch has to clear it; a null known pointer is
// allowed and simply not written.
int fixedLength(uint8_t code, bool* known)
{
    if (known)
        *known = true;
    switch (code) {
    case CompassCalibration: case PressureZero: case SaveConfig: case RestoreFactory:
    case Command37: case Heartbeat: case VersionQuery: case ParamQuery:
        return 4;
    case SyncMode: case WorkMode: case Start: case PassiveDetection: case TxPower:
    case SignalMode: case TvgPreset: case DataSource: case WindowFunction: case Brightness:
    case DynamicImprove: case UdpUpload: case StaticIpEnable: case DetectionThreshold:
    case AesaMode: case MedianFilter:
        return 5;
    case ShortSetting35: case FirN:
        return 6;
    case DefaultIp: case AesaPair86:
    case WorkCycle: case MaxRange: case DoaFrequency: case SyncDelay: case SoundSpeed:
    case RangeResolution: case AngleResolution: case Gamma: case VerticalAngle:
    case Trx25DDirectionAngle: case CentreFrequency:
        return 8;
    case RecvIpPort:
        return 10;
    case AesaSetting81: case AesaSetting82: case AesaSetting83: case AesaSetting85:
        return 11;
    case UtcTime:
        return 12;
    case AdvancedTvg:
        return 16;
    case ReceiverUpdate: case AppUpdate:
        return 0;
    default:
        // The byte+real shape is the only one a station can send an unlisted
        // code with, so that is how such a frame is read.
        if (known)
            *known = false;
        return 9;
    }
}

bool isUpload(uint8_t code) { return code == ReceiverUpdate || code == AppUpdate; }
bool isQuery(uint8_t code) { return code == ParamQuery || code == VersionQuery; }

Split split(const QByteArray& buf)
{
    Split s;
    // With fewer than four bytes the code cannot be read yet, so the result stays NeedMore with
    // length 0.
    if (buf.size() < kHeaderSize)
        return s;
    const auto code = uint8_t(buf[3]);
    int len = fixedLength(code, &s.knownCode);
    if (len == 0) {
        if (buf.size() < 8)
            return s;
        const uint32_t total = u32(buf, 4);
        // An out-of-range total, such as 4 or anything above 10485760, is reported as Malformed
        // with length 8, so the caller discards only the header and the length field.
        if (total < 8 || total > kMaxUploadFrame) {
            s.status = Status::Malformed;
            s.length = 8;
            return s;
        }
        len = int(total);
    }
    if (buf.size() < len)
        return s;
    s.status = Status::Complete;
    s.length = len;
    return s;
}

int findHeader(const QByteArray& buf)
{
    return int(buf.indexOf("CMD"));
}

uint16_t u16(const QByteArray& f, int off)
{
    return uint16_t(uint8_t(f[off]) | uint8_t(f[off + 1]) << 8);
}

uint32_t u32(const QByteArray& f, int off)
{
    // Built from two u16 reads, so the bytes 01 02 03 04 give 0x04030201.
    return uint32_t(u16(f, off)) | uint32_t(u16(f, off + 2)) << 16;
}

uint64_t u64(const QByteArray& f, int off)
{
    return uint64_t(u32(f, off)) | uint64_t(u32(f, off + 4)) << 32;
}

float f32(const QByteArray& f, int off)
{
    const uint32_t u = u32(f, off);
    float v;
    // Copies the bit pattern into the float instead of casting pointers, so the field's IEEE bits
    // come through unchanged.
    std::memcpy(&v, &u, sizeof v);
    return v;
}

} // namespace CommandFrames
