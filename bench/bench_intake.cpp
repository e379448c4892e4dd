// Intake: datagrams per second that UdpReceiver + PacketRing take over
// loopback, against a bare recvmmsg loop on a socket set up the same way.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <QCoreApplication>

#include "PacketRing.h"
#include "PlatformSocket.h"
#include "UdpReceiver.h"

namespace {

constexpr int kBurst = 20000;
constexpr std::size_t kDatagram = 5800;
using Clock = std::chrono::steady_clock;

// Sends kBurst datagrams as fast as the kernel takes them.
void blast(uint16_t port)
{
    orvsock::Handle s = orvsock::openUdp();
    sockaddr_in to{};
    orvsock::makeAddress("127.0.0.1", port, to);
    std::vector<uint8_t> payload(kDatagram, 0x42);
    for (int i = 0; i < kBurst; ++i)
        orvsock::sendTo(s, payload.data(), payload.size(), to);
    orvsock::close(s);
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
    UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
    std::atomic<int> port{0};
    QObject::connect(&receiver, &UdpReceiver::sig_rSonarDataPort, &receiver,
                     [&](const QString& p) { port = p.toInt(); }, Qt::DirectConnection);
    receiver.start();
    while (port == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    long total = 0;
    for (auto _ : state) {
        const int before = ring.displayPending();
        const auto t0 = Clock::now();
        std::thread sender(blast, uint16_t(port.load()));
        const auto t1 = settle([&] { return long(ring.displayPending()); });
        sender.join();
        const long got = ring.displayPending() - before;
        total += got;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    receiver.stop();
    state.SetItemsProcessed(total);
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
    for (auto _ : state) {
        const long before = received;
        const auto t0 = Clock::now();
        std::thread sender(blast, port);
        const auto t1 = settle([&] { return received.load(); });
        sender.join();
        total += received - before;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    running = false;
    reader.join();
    orvsock::close(s);
    state.SetItemsProcessed(total);
    state.counters["received_pct"] = 100.0 * double(total) / double(kBurst * state.iterations());
}

} // namespace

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
