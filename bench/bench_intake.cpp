// Intake: datagrams per second that UdpReceiver + PacketRing take over
// loopback, against a bare recvmmsg loop on a socket set up the same way, and
// the CPU time the receiving side spends per datagram. Then the ring reader's
// wake-up: its CPU time while the ring stays empty, and the delay from a push
// to the reader's take, for the former polling loop (mode 0: ten empty tests,
// then a 1 ms sleep) against the wait on the ring (mode 1).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <QCoreApplication>

#include "BenchHost.h"
#include "PacketRing.h"
#include "PlatformSocket.h"
#include "UdpReceiver.h"

namespace {

constexpr int kBurst = 20000;
constexpr std::size_t kDatagram = VoDovuzidEVE::kPacketSize;
using Clock = std::chrono::steady_clock;

// Sends kBurst datagrams as fast as the kernel takes them; adds the CPU time
// it used to senderCpu, so that the receiving side's share can be told apart.
void blast(uint16_t port, double& senderCpu)
{
    const double t0 = bench::threadCpuSeconds();
    orvsock::Handle s = orvsock::openUdp();
    sockaddr_in to{};
    orvsock::makeAddress("127.0.0.1", port, to);
    std::vector<uint8_t> payload(kDatagram, 0x42);
    for (int i = 0; i < kBurst; ++i)
        orvsock::sendTo(s, payload.data(), payload.size(), to);
    orvsock::close(s);
    senderCpu += bench::threadCpuSeconds() - t0;
}

// Waits until `received` stops growing for 100 ms; returns when the last one came.
template <typename Count>
Clock::time_point settle(Count received)
{
    long last = received();
    auto lastChange = Clock::now();
    while (Clock::now() - lastChange < std::chrono::milliseconds(100)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const long now = received();
        if (now != last) {
            last = now;
            lastChange = Clock::now();
        }
    }
    return lastChange;
}

void BM_Intake_UdpReceiverRing(benchmark::State& state)
{
    PacketRing ring;
    ring.commitMemory(); // as the station does at start-up
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    std::atomic<int> port{0};
    QObject::connect(&receiver, &UdpReceiver::sig_rSonarDataPort, &receiver,
                     [&](const QString& p) { port = p.toInt(); }, Qt::DirectConnection);
    receiver.start();
    while (port == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    long total = 0;
    double senderCpu = 0;
    const double cpu0 = bench::processCpuSeconds();
    for (auto _ : state) {
        const int before = ring.displayPending();
        const auto t0 = Clock::now();
        std::thread sender(blast, uint16_t(port.load()), std::ref(senderCpu));
        const auto t1 = settle([&] { return long(ring.displayPending()); });
        sender.join();
        const long got = ring.displayPending() - before;
        total += got;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double receiveCpu = bench::processCpuSeconds() - cpu0 - senderCpu;
    receiver.stop();
    state.SetItemsProcessed(total);
    state.counters["receive_cpu_us_per_pkt"] = receiveCpu * 1e6 / double(total);
    state.counters["received_pct"] = 100.0 * double(total) / double(kBurst * state.iterations());
}

void BM_Intake_BareRecvmmsg(benchmark::State& state)
{
    orvsock::Handle s = orvsock::openUdp();
    orvsock::setReceiveBuffer(s, 10 * 1024 * 1024);
    orvsock::setReceiveTimeout(s, 50);
    sockaddr_in local{};
    orvsock::makeAddress("127.0.0.1", 0, local);
    orvsock::bind(s, local);
    orvsock::localAddress(s, local);
    const uint16_t port = ntohs(local.sin_port);

    std::atomic<long> received{0};
    std::atomic<bool> running{true};
    std::thread reader([&] {
        constexpr int kBatch = 64;
        std::vector<uint8_t> buffers(kBatch * kDatagram);
        mmsghdr msgs[kBatch];
        iovec iov[kBatch];
        while (running) {
            for (int i = 0; i < kBatch; ++i) {
                iov[i] = {buffers.data() + i * kDatagram, kDatagram};
                msgs[i] = {};
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = recvmmsg(orvsock::fd(s), msgs, kBatch, MSG_WAITFORONE, nullptr);
            if (n > 0)
                received += n;
        }
    });

    long total = 0;
    double senderCpu = 0;
    const double cpu0 = bench::processCpuSeconds();
    for (auto _ : state) {
        const long before = received;
        const auto t0 = Clock::now();
        std::thread sender(blast, port, std::ref(senderCpu));
        const auto t1 = settle([&] { return received.load(); });
        sender.join();
        total += received - before;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double receiveCpu = bench::processCpuSeconds() - cpu0 - senderCpu;
    running = false;
    reader.join();
    orvsock::close(s);
    state.SetItemsProcessed(total);
    state.counters["receive_cpu_us_per_pkt"] = receiveCpu * 1e6 / double(total);
    state.counters["received_pct"] = 100.0 * double(total) / double(kBurst * state.iterations());
}

// The display reader's loop in either wake-up model; counts its passes and
// keeps each packet's delay from push to take (the push time travels in the
// packet's first bytes).
class RingReader
{
public:
    RingReader(PacketRing& ring, bool waits) : m_ring(ring), m_waits(waits)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~RingReader()
    {
        m_running = false;
        m_thread.join();
    }
    double cpuSeconds() const { return m_cpu.load(); }
    long passes() const { return m_passes.load(); }
    long taken() const { return m_taken.load(); }
    std::vector<double> delaysUs() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_delaysUs;
    }

private:
    void run()
    {
        std::vector<uint8_t> slot(PacketRing::kSlotSize);
        int emptyPolls = 0;
        while (m_running) {
            ++m_passes;
            m_cpu = bench::threadCpuSeconds();
            if (!m_ring.displayHasData()) {
                if (m_waits) {
                    // The frame worker's bound (it lets summed log lines out).
                    m_ring.waitDisplayData(std::chrono::milliseconds(500));
                } else if (++emptyPolls >= 10) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    emptyPolls = 0;
                }
                continue;
            }
            m_ring.displayTake(slot.data());
            const auto now = Clock::now().time_since_epoch().count();
            int64_t pushed = 0;
            std::memcpy(&pushed, slot.data(), sizeof pushed);
            std::lock_guard<std::mutex> lock(m_lock);
            m_delaysUs.push_back(double(now - pushed) / 1e3);
            ++m_taken;
        }
    }

    PacketRing& m_ring;
    const bool m_waits;
    std::atomic<bool> m_running{true};
    std::atomic<double> m_cpu{0};
    std::atomic<long> m_passes{0};
    std::atomic<long> m_taken{0};
    mutable std::mutex m_lock;
    std::vector<double> m_delaysUs;
    std::thread m_thread;
};

// CPU time and passes of a reader whose ring stays empty for one second.
void BM_Intake_IdleReader(benchmark::State& state)
{
    PacketRing ring;
    double cpu = 0;
    long passes = 0;
    for (auto _ : state) {
        RingReader reader(ring, state.range(0) == 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // started and settled
        const double cpu0 = reader.cpuSeconds();
        const long passes0 = reader.passes();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpu += reader.cpuSeconds() - cpu0;
        passes += reader.passes() - passes0;
        state.SetIterationTime(1.0);
    }
    const double n = double(state.iterations());
    state.counters["reader_cpu_ms_per_s"] = cpu * 1e3 / n;
    state.counters["reader_passes_per_s"] = double(passes) / n;
}

// Delay from push to take for 400 packets, one every 2.5 ms (a head's rate
// between frames, where the reader has emptied the ring and sleeps).
void BM_Intake_WakeDelay(benchmark::State& state)
{
    constexpr int kPackets = 400;
    PacketRing ring;
    ring.commitMemory();
    std::vector<double> delays;
    std::vector<uint8_t> packet(PacketRing::kSlotSize, 0x42);
    for (auto _ : state) {
        RingReader reader(ring, state.range(0) == 1);
        const auto t0 = Clock::now();
        for (int i = 0; i < kPackets; ++i) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(2500) * i);
            const int64_t now = Clock::now().time_since_epoch().count();
            std::memcpy(packet.data(), &now, sizeof now);
            ring.push(packet.data(), packet.size());
        }
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (reader.taken() < kPackets && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<double> d = reader.delaysUs();
        delays.insert(delays.end(), d.begin(), d.end());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) { return delays.empty() ? 0.0 : delays[std::size_t(q * double(delays.size() - 1))]; };
    state.counters["delay_us_p50"] = at(0.5);
    state.counters["delay_us_p99"] = at(0.99);
    state.counters["delay_us_max"] = delays.empty() ? 0.0 : delays.back();
}

} // namespace

BENCHMARK(BM_Intake_IdleReader)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intake_WakeDelay)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intake_UdpReceiverRing)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intake_BareRecvmmsg)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
