/*
 * Sends the simulated head's data stream over UDP from a worker thread. start opens an optional
 * replay recording and a datagram socket, then launches run. updateSettings passes new
 * HeadSettings to that thread through m_pending and m_dirty under m_mutex, and stop clears
 * m_running, wakes the thread and joins it. Each cycle, run takes a frame from SceneGenerator,
 * stamped with simulated environment values, or from ReplaySource, and paces its packets over 90
 * percent of the period. emitPacket applies the drop, corruption, reorder and duplication faults
 * before transmit sends, and all counters live in m_stats under the mutex.
 */
#include "DataStreamer.h"

#include "MalformedFlood.h"
#include "ReplaySource.h"
#include "SceneGenerator.h"
#include "SimLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

using VoDovuzidEVE::kPacketSize;
using VoDovuzidEVE::packageInfo;

namespace {

constexpr double kPi = 3.14159265358979323846;

void putU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v & 0xff);
    p[1] = uint8_t(v >> 8);
}

// Little-endian: 0x01020304 is written as 04 03 02 01.
void putU32(uint8_t* p, uint32_t v)
{
    putU16(p, uint16_t(v & 0xffff));
    putU16(p + 2, uint16_t(v >> 16));
}

// Uses the wall clock rather than the steady clock used for pacing, because these values go into
// the UTC timestamps of the datagrams.
int64_t wallUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Whole milliseconds, as the datagrams carry them.
int64_t wallMs() { return wallUs() / 1000; }

// Fractional milliseconds, used only for the first-frame log line.
double wallMsPrecise() { return double(wallUs()) / 1000.0; }

} // namespace

DataStreamer::DataStreamer(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_faultRng(options.seed)
{
}

DataStreamer::~DataStreamer()
{
    // stop runs first, so the thread no longer touches the scene or the replay source when they
    // are deleted.
    stop();
    delete m_scene;
    delete m_replay;
}

bool DataStreamer::start()
{
    if (!m_options.replayFile.isEmpty()) {
        m_replay = new ReplaySource;
        if (!m_replay->open(m_options.replayFile.toStdString(), m_options.replayLoop)) {
            simLog(QStringLiteral("error cannot open recording %1").arg(m_options.replayFile));
            return false;
        }
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_socket < 0)
        return false;
    // A 4 MiB send buffer leaves room for many full-size datagrams queued at once during a frame.
    const int sndbuf = 4 << 20;
    ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The zeroed port lets the system choose the source port; binding only fixes the source
    // address.
    local.sin_addr.s_addr = htonl(m_options.bindAddress.toIPv4Address());
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return false;
    }
    m_scene = new SceneGenerator(m_options.seed);
    // Both buffers hold one full packet: m_datagram is rebuilt for each packet, and m_held keeps
    // one packet back for reordering.
    m_datagram.assign(kPacketSize, 0);
    m_held.assign(kPacketSize, 0);
    m_running = true;
    // m_running is set before the thread starts, so the loop in run does not exit at once.
    m_thread = std::thread(&DataStreamer::run, this);
    return true;
}

void DataStreamer::stop()
{
    if (m_thread.joinable()) {
        {
            // m_running is written under the mutex so that a waiter in waitUntil cannot miss the
            // change between testing it and sleeping.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

void DataStreamer::updateSettings(const HeadSettings& settings)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the latest settings are kept; run copies them at its next check, so an update that
        // arrives before that check replaces the earlier one.
        m_pending = settings;
        m_dirty = true;
    }
    m_wake.notify_all();
}

DataStreamer::Stats DataStreamer::stats() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stats;
}

bool DataStreamer::waitUntil(Clock::time_point t)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns early when stop clears m_running; the result is then false, and true after a normal
    // timeout.
    m_wake.wait_until(lock, t, [this] { return !m_running; });
    return m_running;
}

void DataStreamer::pace(Clock::time_point due)
{
    const auto ahead = due - Clock::now();
    // Waits longer than 2 ms go through the condition variable so that stop can interrupt them;
    // shorter ones sleep directly, and at 20 us or less the packet is sent at once.
    if (ahead > std::chrono::milliseconds(2))
        waitUntil(due);
    else if (ahead > std::chrono::microseconds(20))
        std::this_thread::sleep_until(due);
}

void DataStreamer::run()
{
    // Packets are paced tens of microseconds apart; the default timer slack
    // of 50 us would bunch them.
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    m_epoch = Clock::now();
    auto nextFrame = m_epoch;
    const auto pauseEvery = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_options.pauseEverySeconds));
    // Unless both pause options are positive, nextPause is the far future and the pause branch
    // never runs.
    auto nextPause = m_options.pauseEverySeconds > 0 && m_options.pauseMs > 0 ? m_epoch + pauseEvery : Clock::time_point::max();
    bool done = false;
    bool wasStreaming = false;
    // flooded starts true when no flood is configured; otherwise the flood runs once, before the
    // first streamed frame.
    bool flooded = m_options.floodSeconds <= 0;

    while (m_running) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_dirty) {
                m_settings = m_pending;
                m_dirty = false;
            }
            // While streaming is off or the run is done, the thread sleeps in 50 ms steps, waking
            // early on new settings or stop, and resets nextFrame so the next frame is not counted
            // late.
            if (!m_settings.streaming() || done) {
                if (wasStreaming)
                    simLog(QStringLiteral("stream stopped"));
                wasStreaming = false;
                m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return !m_running || m_dirty; });
                nextFrame = Clock::now();
                continue;
            }
        }
        if (!wasStreaming) {
            in_addr a{htonl(m_settings.destAddress)};
            simLog(QStringLiteral("stream started to=%1:%2").arg(QString::fromLatin1(inet_ntoa(a))).arg(m_settings.destPort));
            wasStreaming = true;
            // Each stream start re-arms the first-frame log line.
            m_firstOfStream = true;
            if (!flooded) {
                flood();
                flooded = true;
                nextFrame = Clock::now();
                // After the flood the loop starts over, so settings changed during the flood are
                // read before the first frame.
                continue;
            }
        }
        if (Clock::now() >= nextPause) {
            simLog(QStringLiteral("stream pause ms=%1").arg(m_options.pauseMs));
            // stop can interrupt the pause; the next pause is timed from the end of this one.
            waitUntil(Clock::now() + std::chrono::milliseconds(m_options.pauseMs));
            nextPause = Clock::now() + pauseEvery;
            nextFrame = Clock::now();
            continue;
        }
        // false means stop was requested during the wait.
        if (!waitUntil(nextFrame))
            break;
        {
            // Settings that arrived during the wait apply to this frame already.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_dirty) {
                m_settings = m_pending;
                m_dirty = false;
            }
        }
        if (!m_settings.streaming())
            continue;
        const auto start = Clock::now();
        // How far the frame starts behind schedule; anything over 1000 us counts the frame as
        // late.
        const int64_t lateUs = std::chrono::duration_cast<std::chrono::microseconds>(start - nextFrame).count();

        double period = m_settings.effectiveCycle();
        if (m_replay) {
            const int n = m_replay->nextFrame(m_replaySlots);
            if (n == 0) {
                simLog(QStringLiteral("replay finished"));
                done = true;
                emit finished();
                continue;
            }
            const float cycle = packageInfo::decode(m_replaySlots.data()).workCycle;
            // The period is the replayed header's workCycle divided by replaySpeed, with 0.1 s
            // used when the cycle lies outside 0.001 to 10; a cycle of 0.2 at speed 2 gives 0.1 s.
            period = (cycle >= 0.001f && cycle <= 10.0f ? cycle : 0.1) / m_options.replaySpeed;
            sendReplayFrame(n, start, period);
        } else {
            sendFrame(m_settings, start, period);
        }

        uint64_t frames = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stats.frames;
            if (lateUs > 1000)
                ++m_stats.lateFrames;
            m_stats.maxLateUs = std::max(m_stats.maxLateUs, lateUs);
            frames = m_stats.frames;
        }
        // Reaching the frame limit marks the run done, so the thread idles in the wait branch
        // instead of exiting.
        if (m_options.maxFrames > 0 && int64_t(frames) >= m_options.maxFrames) {
            done = true;
            emit finished();
        }
        // Scheduling from the previous due time keeps the average rate exact; if the schedule
        // falls more than one period behind, it jumps to now instead of sending catch-up frames,
        // so with a 0.1 s period a 250 ms stall resets it.
        nextFrame += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        if (nextFrame < Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period)))
            nextFrame = Clock::now();
    }
}

// At most floodRate datagrams a second, evenly paced, for floodSeconds; a
// sender that fell behind catches up, but never sends more than the total.
void DataStreamer::flood()
{
    MalformedFlood flood(m_options.seed);
    std::vector<uint8_t> datagram(MalformedFlood::kMaxDatagram);
    // The total is floodSeconds times floodRate, truncated; 2.5 s at 1000 a second gives 2500
    // datagrams.
    const uint64_t total = uint64_t(m_options.floodSeconds * m_options.floodRate);
    simLog(QStringLiteral("flood started rate=%1 seconds=%2").arg(m_options.floodRate).arg(m_options.floodSeconds));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_settings.destAddress);
    to.sin_port = htons(m_settings.destPort);
    const auto start = Clock::now();
    const auto step = std::chrono::duration<double>(1.0 / m_options.floodRate);
    uint64_t sent = 0;
    while (m_running && sent < total) {
        // Each datagram is due at start plus sent steps, so after a stall pace returns at once
        // until the count catches up with the clock.
        pace(start + std::chrono::duration_cast<Clock::duration>(step * double(sent)));
        // sent counts attempts; the result of sendto is not examined here.
        const std::size_t length = flood.next(datagram.data());
        ::sendto(m_socket, datagram.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ++sent;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stats.flooded = sent;
    }
    simLog(QStringLiteral("flood ended datagrams=%1").arg(sent));
}

void DataStreamer::applyEnvironment(packageInfo& h, const HeadSettings& s, double t)
{
    // utcOffsetMs shifts the reported clock, and sendFrame applies the same offset to each
    // packet's timestamp.
    const int64_t now = wallMs() + s.utcOffsetMs;
    h.utcTime = uint64_t(now);
    // Slow sine motions over t, the seconds since the stream epoch: yaw swings between 35 and 55
    // degrees over 120 s, pitch by ±2 over 17 s and roll by ±1.5 over 11 s.
    h.yaw = float(std::fmod(45.0 + 10.0 * std::sin(2 * kPi * t / 120.0) + 360.0, 360.0));
    h.pitch = float(2.0 * std::sin(2 * kPi * t / 17.0));
    h.roll = float(1.5 * std::sin(2 * kPi * t / 11.0));
    h.temp1 = float(18.4 + 0.2 * std::sin(t / 60.0));
    // temp2 rises from 36 toward 37.5 with a 300 s time constant.
    h.temp2 = float(36.0 + 1.5 * (1.0 - std::exp(-t / 300.0)));
    const float rawPressure = float((12.5 + 0.3 * std::sin(t / 30.0)) * 100.0);
    // A changed pressureZeroCount takes the current raw reading as the new offset, so press reads
    // 0 at that moment and then follows the drift.
    if (s.pressureZeroCount != m_zeroCount) {
        m_zeroCount = s.pressureZeroCount;
        m_pressureOffset = rawPressure;
    }
    h.press = rawPressure - m_pressureOffset;
    h.longitude = float(121.4737 + 2e-6 * t);
    h.latitude = float(31.2304 + 1e-6 * t);
    h.altitude = float(-12.5);
    h.speed = 1.2f;
    h.direction = h.yaw;
    h.status = s.started ? 1.0f : 0.0f;
}

namespace {
// Packets of a frame are spread over this share of the work cycle, leaving
// the rest to build the next frame.
constexpr double kSpreadShare = 0.9;
} // namespace

void DataStreamer::sendFrame(const HeadSettings& s, Clock::time_point start, double period)
{
    const double t = std::chrono::duration<double>(start - m_epoch).count();
    FramePlan& plan = m_scene->build(s, t);
    applyEnvironment(plan.header, s, t);
    uint8_t header[packageInfo::kSize];
    plan.header.encode(header);

    // Packets are spaced evenly over 90 percent of the period; a 0.1 s period with 400 packets
    // puts 225 us between them.
    const auto step = std::chrono::duration<double>(kSpreadShare * period / plan.packets);
    double firstSentMs = 0;
    for (int i = 0; i < plan.packets && m_running; ++i) {
        pace(start + std::chrono::duration_cast<Clock::duration>(step * i));
        if (i == 0)
            firstSentMs = wallMsPrecise();
        uint8_t* d = m_datagram.data();
        std::memcpy(d, header, sizeof header);
        const int64_t ms = wallMs() + s.utcOffsetMs;
        // Each datagram gets its own send time, with seconds at offset 2 and milliseconds at
        // offset 6; offsets 14 and 16 get the first row and the packet index, so packet 3 with 5
        // rows per packet starts at row 15.
        putU32(d + 2, uint32_t(ms / 1000));
        putU16(d + 6, uint16_t(ms % 1000));
        putU16(d + 14, uint16_t(i * plan.rowsPerPacket));
        putU16(d + 16, uint16_t(i));
        const std::size_t off = std::size_t(i) * plan.slice;
        // The last slice can be short, and a slice past the payload copies nothing: with 1000
        // payload bytes and 300-byte slices, packet 3 copies 100 bytes.
        const std::size_t n = std::min(plan.slice, plan.payloadBytes - std::min(off, plan.payloadBytes));
        std::memcpy(d + packageInfo::kSize, plan.payload + off, n);
        emitPacket(d, packageInfo::kSize + n, i, i + 1 == plan.packets);
    }
    // Logged only if the whole frame was sent, so the two times span every datagram of the first
    // frame.
    if (m_firstOfStream && m_running) {
        m_firstOfStream = false;
        simLog(QStringLiteral("first frame serial=%1 first-datagram-ms=%2 last-datagram-ms=%3")
                   .arg(plan.header.frameSerialNum)
                   .arg(firstSentMs, 0, 'f', 3)
                   .arg(wallMsPrecise(), 0, 'f', 3));
    }
}

void DataStreamer::sendReplayFrame(int packets, Clock::time_point start, double period)
{
    const auto step = std::chrono::duration<double>(kSpreadShare * period / packets);
    for (int i = 0; i < packets && m_running; ++i) {
        pace(start + std::chrono::duration_cast<Clock::duration>(step * i));
        const uint8_t* slot = m_replaySlots.data() + std::size_t(i) * kPacketSize;
        // Slots are kPacketSize apart, but each datagram's own length is read from its slot.
        const std::size_t len = ReplaySource::datagramLength(slot);
        std::memcpy(m_datagram.data(), slot, len);
        emitPacket(m_datagram.data(), len, i, i + 1 == packets);
    }
}

void DataStreamer::emitPacket(uint8_t* datagram, std::size_t length, int index, bool last)
{
    const SimOptions& o = m_options;
    // dropIndex drops the packet at that index in every frame; other packets are dropped when a
    // random draw falls below loss.
    bool drop = index == o.dropIndex;
    if (!drop && o.loss > 0)
        drop = m_uniform(m_faultRng) < o.loss;
    if (drop) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_stats.dropped;
    } else {
        if (o.corrupt > 0 && m_uniform(m_faultRng) < o.corrupt) {
            // Corrupted packets get byte 1 set to 20 and 4 in turn, depending on how many packets
            // have been corrupted so far.
            datagram[1] = (m_stats.corrupted % 2) ? 20 : 4;
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stats.corrupted;
        }
        // Only one packet is held at a time, and never the frame's last, so it goes out after the
        // next packet of the same frame, or in its place if that one is dropped.
        if (o.reorder > 0 && m_heldLength == 0 && !last && m_uniform(m_faultRng) < o.reorder) {
            std::memcpy(m_held.data(), datagram, length);
            m_heldLength = length;
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stats.reordered;
            return;
        }
        transmit(datagram, length);
        if (o.duplicate > 0 && m_uniform(m_faultRng) < o.duplicate) {
            transmit(datagram, length);
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stats.duplicated;
        }
    }
    // Sends a packet held by an earlier call; a packet held in this call has already returned
    // above, so it waits for the next call.
    if (m_heldLength > 0) {
        transmit(m_held.data(), m_heldLength);
        m_heldLength = 0;
    }
}

void DataStreamer::transmit(const uint8_t* datagram, std::size_t length)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The destination comes from the settings run last adopted, so a changed destination applies
    // from the next frame.
    to.sin_addr.s_addr = htonl(m_settings.destAddress);
    to.sin_port = htons(m_settings.destPort);
    const ssize_t sent = ::sendto(m_socket, datagram, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A short or failed send counts as an error rather than as a packet.
    if (sent == ssize_t(length))
        ++m_stats.packets;
    else
        ++m_stats.sendErrors;
}
