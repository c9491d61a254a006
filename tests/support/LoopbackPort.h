#pragma once
// A server that does not answer, for the accounts' tests: a loopback TCP
// socket bound to a free port, listening (it takes connections and never
// says a word) or not (a port nobody listens on once it is gone).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace YolTest {

class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listening && ::listen(fd, 4) != 0))
            return;
        port = ntohs(address.sin_port);
    }
    ~LoopbackPort() {
        if (fd >= 0)
            ::close(fd);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    unsigned int port = 0;
    // The listening socket, for a test that answers what connects.
    int Fd() const { return fd; }

private:
    int fd = -1;
};

}  // namespace YolTest
