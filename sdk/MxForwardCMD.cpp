/*
 * Sends command frames to the sonar head over one TCP socket and checks each answer. Every sendCMD
 * and AESAsendCMD overload first calls check, which refuses if there is no socket or if the code
 * is not in that overload's accepted list. It then builds a Frame (the bytes "CMD", the code byte,
 * then a little-endian payload) and passes it to sendAndRecvActive, which sends the frame and
 * compares the reply with the acknowledgement. The socket handle lives in a Link shared by all
 * copies of a client. connectDevice must succeed before any command can be sent.
 */
#include "MxForwardCMD.h"

#include <cstring>
#include <initializer_list>

#include "PlatformSocket.h"

namespace VoDovuzidEVE {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReceiveTimeoutMs = 500;
// The reply buffer size; only its first four bytes are ever compared.
constexpr std::size_t kAckBufferSize = 256;

// Linear scan of the accepted codes; an empty list accepts nothing.
bool oneOf(MfCMDInfo code, std::initializer_list<MfCMDInfo> codes)
{
    for (MfCMDInfo c : codes)
        if (c == code)
            return true;
    return false;
}

// Frame under construction: "CMD", the code, then little-endian fields.
class Frame
{
public:
    explicit Frame(MfCMDInfo code)
    {
        put8('C');
        put8('M');
        put8('D');
        put8(static_cast<uint8_t>(code));
    }
    void put8(uint8_t v) { m_bytes[m_length++] = v; }
    // Writes the low `bytes` bytes of v, lowest first; putLE(0x1234, 2) emits 0x34 then 0x12.
    void putLE(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            put8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void putReal(float v)
    {
        uint32_t bits;
        // The float's bit pattern is copied, not converted, and then sent low byte first like any
        // 32-bit integer.
        std::memcpy(&bits, &v, sizeof(bits));
        putLE(bits, 4);
    }
    const uint8_t* data() const { return m_bytes; }
    std::size_t length() const { return m_length; }

private:
    // The largest frame built here is the three-real one, 4 + 3 * 4 = 16 bytes, which fills this
    // array exactly.
    uint8_t m_bytes[16] = {};
    std::size_t m_length = 0;
};

} // namespace

// The socket shared by a client and its copies.
struct MxForwardCMD::Link {
    orvsock::Handle handle = orvsock::kInvalid;

    // Runs when the last client copy sharing this Link is destroyed.
    ~Link() { close(); }
    void close()
    {
        orvsock::close(handle);
        handle = orvsock::kInvalid;
    }
};

MxForwardCMD::MxForwardCMD(const std::string& devIp, uint16_t devPort)
    : m_link(std::make_shared<Link>()), m_devIp(devIp), m_devPort(devPort)
{
    orvsock::startup();
}

// Defaulted copies share m_link, so every copy uses and closes the same socket.
MxForwardCMD::MxForwardCMD(const MxForwardCMD& other) = default;
MxForwardCMD& MxForwardCMD::operator=(const MxForwardCMD& other) = default;
MxForwardCMD::~MxForwardCMD() = default;

MfCMDRet MxForwardCMD::connectDevice(const std::string& localIp)
{
    return connectFrom(&localIp);
}

MfCMDRet MxForwardCMD::connectDevice()
{
    return connectFrom(nullptr);
}

MfCMDRet MxForwardCMD::connectFrom(const std::string* localIp)
{
    // Any previous connection is dropped before the attempt, even if the attempt then fails.
    m_link->close();

    sockaddr_in device{};
    if (!orvsock::makeAddress(m_devIp, m_devPort, device))
        return RetConnectFailed;

    const orvsock::Handle h = orvsock::openTcp();
    if (h == orvsock::kInvalid)
        return RetConnectFailed;
    // A bind or connection failure leaves the socket allocated until the next
    // connectDevice, disconnectDevice or destruction; commands sent meanwhile
    // fail to send.
    m_link->handle = h;

    if (localIp) {
        sockaddr_in local{};
        if (!orvsock::makeAddress(*localIp, 0, local) || !orvsock::bind(h, local))
            return RetConnectFailed;
    }

    // Non-blocking mode lets the connect be bounded by kConnectTimeoutMs rather than the system's
    // own timeout.
    if (!orvsock::setNonBlocking(h, true))
        return RetConnectFailed;
    const orvsock::ConnectStart started = orvsock::startConnect(h, device);
    if (started == orvsock::ConnectStart::Failed)
        return RetConnectFailed;
    if (started == orvsock::ConnectStart::Pending) {
        // On timeout the socket is closed, so later commands return RetNotConnected instead of
        // RetSendFailed.
        if (!orvsock::waitWritable(h, kConnectTimeoutMs)) {
            m_link->close();
            return RetConnectFailed;
        }
        sockaddr_in peer{};
        // Writability also signals a connect that failed; a peer address exists only if the
        // connection was really made.
        if (!orvsock::peerAddress(h, peer))
            return RetConnectFailed;
    }

    // Blocking mode is restored and receives get a 500 ms limit, which bounds how long each
    // command waits for its reply.
    if (!orvsock::setNonBlocking(h, false) || !orvsock::setReceiveTimeout(h, kReceiveTimeoutMs))
        return RetConnectFailed;
    return RetOk;
}

void MxForwardCMD::disconnectDevice()
{
    m_link->close();
}

uint64_t MxForwardCMD::getCMDSocket() const
{
    return m_link->handle;
}

std::string MxForwardCMD::getVersion() const
{
    return "3.4";
}

// The connection is tested first, so a disconnected client given a wrong code returns
// RetNotConnected.
MfCMDRet MxForwardCMD::check(bool accepted) const
{
    if (m_link->handle == orvsock::kInvalid)
        return RetNotConnected;
    return accepted ? RetOk : RetInvalidCommand;
}

MfCMDRet MxForwardCMD::sendAndRecvActive(const uint8_t* frame, std::size_t length)
{
    if (orvsock::send(m_link->handle, frame, length) <= 0)
        return RetSendFailed;
    // Zeroed so that a three-byte reply "OK\n" matches: its fourth byte stays 0. Only what the
    // first receive returns is examined.
    uint8_t reply[kAckBufferSize] = {};
    if (orvsock::receive(m_link->handle, reply, sizeof(reply)) <= 0)
        return RetReceiveFailed;
    static const uint8_t kAck[4] = {'O', 'K', '\n', 0};
    return std::memcmp(reply, kAck, sizeof(kAck)) == 0 ? RetOk : RetNotAcknowledged;
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code)
{
    // VersionQuery is accepted both here and by the query overload, which returns the reply
    // instead of checking for an acknowledgement.
    const MfCMDRet ok = check(oneOf(code, {CompassCalibration, PressureZero, SaveConfig, RestoreFactory, Command37, Heartbeat, VersionQuery}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, uint8_t value)
{
    const MfCMDRet ok = check(oneOf(code, {SyncMode, WorkMode, Start, PassiveDetection, TxPower, SignalMode, TvgPreset, DataSource,
                                      WindowFunction, Brightness, DynamicImprove, UdpUpload, StaticIpEnable,
                                      DetectionThreshold, AesaMode, MedianFilter}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.put8(value);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, uint8_t value, float real)
{
    // Every code is accepted; only the connection is checked.
    const MfCMDRet ok = check(true);
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.put8(value);
    f.putReal(real);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, uint16_t value)
{
    const MfCMDRet ok = check(oneOf(code, {ShortSetting35, FirN}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.putLE(value, 2);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, uint32_t value)
{
    const MfCMDRet ok = check(oneOf(code, {DefaultIp}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.putLE(value, 4);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, float value)
{
    const MfCMDRet ok = check(oneOf(code, {WorkCycle, MaxRange, DoaFrequency, SyncDelay, SoundSpeed, RangeResolution,
                                      AngleResolution, Gamma, VerticalAngle, Trx25DDirectionAngle, CentreFrequency}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.putReal(value);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, float a, float b, float c)
{
    const MfCMDRet ok = check(oneOf(code, {AdvancedTvg}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.putReal(a);
    f.putReal(b);
    f.putReal(c);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, uint64_t value)
{
    const MfCMDRet ok = check(oneOf(code, {UtcTime}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    f.putLE(value, 8);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, char* dest)
{
    const MfCMDRet ok = check(oneOf(code, {ParamQuery, VersionQuery}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    if (orvsock::send(m_link->handle, f.data(), f.length()) <= 0)
        return RetSendFailed;
    // One receive of up to kQueryReplySize bytes goes straight into dest. The byte count is
    // discarded and no terminator is added.
    const long n = orvsock::receive(m_link->handle, dest, kQueryReplySize);
    return n > 0 ? RetOk : RetReceiveFailed;
}

MfCMDRet MxForwardCMD::sendCMD(MfCMDInfo code, const uint8_t* addr, uint16_t port)
{
    const MfCMDRet ok = check(oneOf(code, {RecvIpPort}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    // The four numbers are sent in reverse order, so {a, b, c, d} goes out as d, c, b, a, followed
    // by the port low byte first.
    for (int i = 3; i >= 0; --i)
        f.put8(addr[i]);
    f.putLE(port, 2);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::AESAsendCMD(MfCMDInfo code, uint8_t first, uint8_t second)
{
    const MfCMDRet ok = check(oneOf(code, {AesaPair86}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    // AESA frames put a zero byte before each byte field: first = 3, second = 7 gives the payload
    // 00 03 00 07.
    f.put8(0);
    f.put8(first);
    f.put8(0);
    f.put8(second);
    return sendAndRecvActive(f.data(), f.length());
}

MfCMDRet MxForwardCMD::AESAsendCMD(MfCMDInfo code, uint8_t value, float real)
{
    const MfCMDRet ok = check(oneOf(code, {AesaSetting81, AesaSetting82, AesaSetting83, AesaSetting85}));
    if (ok != RetOk)
        return ok;
    Frame f(code);
    // Payload is 00, value, 00, then the real's four bytes: 11 bytes with the header.
    f.put8(0);
    f.put8(value);
    f.put8(0);
    f.putReal(real);
    return sendAndRecvActive(f.data(), f.length());
}

} // namespace VoDovuzidEVE
