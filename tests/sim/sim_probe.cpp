// Station-side discovery probe for the isolated-network test: sends
// "OrvSearching"+NUL to UDP 9001 of the head ($HEAD_IP) or, with
// --broadcast, to 255.255.255.255, and prints the answer it gets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <packageInfo.h>

// Sends one discovery probe over UDP to port 9001: to the address in HEAD_IP, or to the limited
// broadcast address when the first argument is --broadcast. It then waits for a single reply and
// prints its source, size, first byte and up to 15 name bytes. Exits 2 when no target is known, 1
// on a failed send, no reply or a wrong size, and 0 only for a reply exactly one device record
// long.
int main(int argc, char** argv)
{
    const bool broadcast = argc > 1 && std::strcmp(argv[1], "--broadcast") == 0;
    const char* head = std::getenv("HEAD_IP");
    const char* target = broadcast ? "255.255.255.255" : head;
    if (!target) {
        std::fprintf(stderr, "sim_probe: HEAD_IP is not set\n");
        return 2;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // After three seconds without a reply, recvfrom fails and the probe reports no answer.
    timeval tv{3, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9001);
    ::inet_pton(AF_INET, target, &to.sin_addr);
    // sizeof counts the terminating NUL, so 13 bytes go out; the command tests show that the
    // 12-byte form is never answered.
    static const char probe[] = "OrvSearching";
    if (::sendto(s, probe, sizeof probe, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != sizeof probe) {
        std::perror("sim_probe: sendto");
        return 1;
    }
    unsigned char buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) {
        std::printf("no answer\n");
        return 1;
    }
    char addr[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
    std::printf("answer from=%s bytes=%zd tag=0x%02x name=%.15s\n", addr, n, buf[0], reinterpret_cast<char*>(buf + 1));
    ::close(s);
    return n == ssize_t(VoDovuzidEVE::kDeviceRecordSize) ? 0 : 1;
}
