#pragma once

#include <QByteArray>

#include <cstdint>

// Framing of the command channel as the head sees it: "CMD", a code byte and
// a payload whose length follows from the code. Upload frames carry their
// total length in a 32-bit field after the code.
namespace CommandFrames {

constexpr int kHeaderSize = 4;
constexpr uint32_t kMaxUploadFrame = 10485760;

enum Code : uint8_t {
    RecvIpPort = 0, SyncMode = 1, WorkCycle = 2, WorkMode = 5, Start = 6, MaxRange = 9,
    PassiveDetection = 11, DoaFrequency = 12, TxPower = 16, SignalMode = 17, TvgPreset = 18,
    SyncDelay = 19, SoundSpeed = 20, DataSource = 21, WindowFunction = 22, AdvancedTvg = 23,
    Brightness = 24, CompassCalibration = 25, RangeResolution = 26, AngleResolution = 27,
    UtcTime = 28, DynamicImprove = 29, PressureZero = 30, UdpUpload = 31, SaveConfig = 32,
    RestoreFactory = 33, ShortSetting35 = 35, DefaultIp = 36, Command37 = 37, Gamma = 38,
    StaticIpEnable = 39, DetectionThreshold = 40, VerticalAngle = 41, Trx25DDirectionAngle = 42,
    AesaMode = 48, MedianFilter = 49, ParamQuery = 64, Heartbeat = 77, VersionQuery = 78,
    ReceiverUpdate = 80, AesaSetting81 = 81, AesaSetting82 = 82, AesaSetting83 = 83,
    AesaSetting85 = 85, AesaPair86 = 86, FirN = 112, CentreFrequency = 138, AppUpdate = 165,
};

enum class Status { Complete, NeedMore, Malformed };

struct Split {
    Status status = Status::NeedMore;
    int length = 0;        // bytes of the complete frame
    bool knownCode = true; // false: an unlisted code, read in the one shape that carries any code
};

// Length of the fixed-size frame for a code; 0 for the upload codes, whose
// length is in the frame itself.
int fixedLength(uint8_t code, bool* known = nullptr);

// Looks at the start of buf, which begins with "CMD", and tells whether a
// whole frame is there.
Split split(const QByteArray& buf);

// Offset of the next "CMD" in buf, or -1; used to step over stray bytes.
int findHeader(const QByteArray& buf);

bool isUpload(uint8_t code);
bool isQuery(uint8_t code);

// Little-endian readers for payload fields.
uint16_t u16(const QByteArray& f, int off);
uint32_t u32(const QByteArray& f, int off);
uint64_t u64(const QByteArray& f, int off);
float f32(const QByteArray& f, int off);

} // namespace CommandFrames
