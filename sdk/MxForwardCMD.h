#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "VoDovuzidEVE_export.h"

namespace VoDovuzidEVE {

// Result of every operation that talks to the sonar head.
enum MfCMDRet {
    RetOk = 0,               // connected, or command sent and acknowledged, or query answered
    RetConnectFailed = 1,    // connectDevice could not open the connection
    RetNotConnected = 2,     // no socket; nothing was sent
    RetInvalidCommand = 3,   // the code does not belong to the chosen overload; nothing was sent
    RetSendFailed = 4,       // the send transferred no bytes
    RetNotAcknowledged = 5,  // a reply came but is not "OK\n" followed by a zero byte
    RetReceiveFailed = 6     // no reply: error, closed connection or the 500 ms time-out
};

// Command code, one byte on the wire. The comment names the payload shape,
// which decides the sendCMD overload that carries the code.
enum MfCMDInfo {
    RecvIpPort = 0,               // address+port
    SyncMode = 1,                 // byte
    WorkCycle = 2,                // real
    WorkMode = 5,                 // byte
    Start = 6,                    // byte
    MaxRange = 9,                 // real
    PassiveDetection = 11,        // byte
    DoaFrequency = 12,            // real
    TxPower = 16,                 // byte
    SignalMode = 17,              // byte
    TvgPreset = 18,               // byte
    SyncDelay = 19,               // real
    SoundSpeed = 20,              // real
    DataSource = 21,              // byte
    WindowFunction = 22,          // byte
    AdvancedTvg = 23,             // three reals
    Brightness = 24,              // byte
    CompassCalibration = 25,      // none
    RangeResolution = 26,         // real
    AngleResolution = 27,         // real
    UtcTime = 28,                 // unsigned 64-bit
    DynamicImprove = 29,          // byte
    PressureZero = 30,            // none
    UdpUpload = 31,               // byte
    SaveConfig = 32,              // none
    RestoreFactory = 33,          // none
    ShortSetting35 = 35,          // 16-bit
    DefaultIp = 36,               // 32-bit
    Command37 = 37,               // none
    Gamma = 38,                   // real
    StaticIpEnable = 39,          // byte
    DetectionThreshold = 40,      // byte
    VerticalAngle = 41,           // real
    Trx25DDirectionAngle = 42,    // real
    AesaMode = 48,                // byte
    MedianFilter = 49,            // byte
    ParamQuery = 64,              // query
    Heartbeat = 77,               // none
    VersionQuery = 78,            // none or query
    ReceiverUpdate = 80,          // receiver program upload, framed by the station itself
    AesaSetting81 = 81,           // AESA byte+real
    AesaSetting82 = 82,           // AESA byte+real
    AesaSetting83 = 83,           // AESA byte+real
    AesaSetting85 = 85,           // AESA byte+real
    AesaPair86 = 86,              // AESA byte+byte
    FirN = 112,                   // 16-bit
    CentreFrequency = 138,        // real
    AppUpdate = 165               // sonar application upload, framed by the station itself
};

// Client of the head's TCP command channel: "CMD", one code byte and a
// little-endian payload per frame, answered by "OK\n". Never throws.
//
// Copies share one connection: closing or reconnecting through any copy is
// seen by all of them, and the socket is released with the last copy.
class VODOVUZIDEVE_EXPORT MxForwardCMD
{
public:
    // Size of the destination buffer of the query overload.
    static constexpr std::size_t kQueryReplySize = 4096;

    MxForwardCMD(const std::string& devIp, uint16_t devPort);
    MxForwardCMD(const MxForwardCMD& other);
    MxForwardCMD& operator=(const MxForwardCMD& other);
    ~MxForwardCMD();

    // Connects, leaving through the interface of localIp (bound with port 0).
    MfCMDRet connectDevice(const std::string& localIp);
    MfCMDRet connectDevice();
    void disconnectDevice();
    // The connected socket, or all-ones when there is none.
    uint64_t getCMDSocket() const;
    // Version of this library.
    std::string getVersion() const;

    MfCMDRet sendCMD(MfCMDInfo code);                                  // none
    MfCMDRet sendCMD(MfCMDInfo code, uint8_t value);                   // byte
    MfCMDRet sendCMD(MfCMDInfo code, uint8_t value, float real);       // byte+real, any code
    MfCMDRet sendCMD(MfCMDInfo code, uint16_t value);                  // 16-bit
    MfCMDRet sendCMD(MfCMDInfo code, uint32_t value);                  // 32-bit
    MfCMDRet sendCMD(MfCMDInfo code, float value);                     // real
    MfCMDRet sendCMD(MfCMDInfo code, float a, float b, float c);       // three reals
    MfCMDRet sendCMD(MfCMDInfo code, uint64_t value);                  // unsigned 64-bit
    // Query: one reply of up to kQueryReplySize bytes is copied to dest,
    // which must have room for kQueryReplySize bytes.
    MfCMDRet sendCMD(MfCMDInfo code, char* dest);
    // Address+port: addr holds the four dotted numbers in reading order.
    MfCMDRet sendCMD(MfCMDInfo code, const uint8_t* addr, uint16_t port);
    MfCMDRet AESAsendCMD(MfCMDInfo code, uint8_t first, uint8_t second);  // AESA byte+byte
    MfCMDRet AESAsendCMD(MfCMDInfo code, uint8_t value, float real);      // AESA byte+real

private:
    struct Link;

    MfCMDRet connectFrom(const std::string* localIp);
    MfCMDRet check(bool accepted) const;
    MfCMDRet sendAndRecvActive(const uint8_t* frame, std::size_t length);

    std::shared_ptr<Link> m_link;
    std::string m_devIp;
    uint16_t m_devPort;
};

} // namespace VoDovuzidEVE
