// tshark capturing one TCP port on the loopback interface into a file.  It
// prints a line for each packet it takes (-P -l), so a test knows when the
// capture really runs and when its last packets are in: a marker
// connection's packets come after everything sent before it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/child_process.h"

class LoopbackCapture {
public:
    // Starts tshark on `port`, writing `file`; false, with what it said in
    // *why, when it cannot capture here.
    bool Start(int port, const std::string& file, std::string* why)
    {
        port_ = port;
        if (!tshark_.Start({"/usr/bin/tshark", "-i", "lo", "-f", "tcp port " + std::to_string(port), "-l", "-P",
                            "-w", file})) {
            *why = "tshark did not start";
            return false;
        }
        if (!tshark_.WaitFor("Capturing on", 30000, true, why)) return false;
        return true;
    }
    // "Capturing on" comes before packets are really taken: marker
    // connections are sent until the capture takes one.
    bool Running()
    {
        for (int attempt = 0; attempt < 30; ++attempt)
            if (Mark(1000)) return true;
        return false;
    }
    // Sends a marker connection and waits until the capture has taken it,
    // and with it every packet before it.
    bool Mark(int timeoutMs = 20000)
    {
        const int source = Connect();
        return source > 0 && tshark_.WaitFor(std::to_string(source), timeoutMs);
    }
    // Ends the capture; the file is complete once tshark has ended.
    void Stop() { tshark_.Stop(SIGINT); }

private:
    // One connection to the port, closed at once; its source port, or -1.
    int Connect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in from{};
        socklen_t size = sizeof from;
        int source = -1;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&from), &size) == 0)
            source = ntohs(from.sin_port);
        ::close(fd);
        return source;
    }

    ChildProcess tshark_;
    int port_ = 0;
};
