// The test server's table ports (its endpoint table shifted by
// --port-offset, and the tunnel's port 80 shifted likewise): whether they can
// be listened on again, so a server is started on the same block once the
// last one has let them go; and a block to start a new server on.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>

inline bool TablePortsFree(int offset)
{
    for (int port : {4022, 4023, 4024, 4025, 4026, 4050, 4051, 4052, 4053, 4054, 4055, 4056, 4057, 4060, 80}) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        // Bound as the server binds them.
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(uint16_t(port + offset));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        ::close(fd);
        if (!free) return false;
    }
    return true;
}

// An offset for a new server whose ports are free now and lie below the
// kernel's range of ephemeral ports (32768 and up by default): the outgoing
// connections of other programs never take one of them, so a server ended
// and started again on the same block finds its ports free.  A block another
// test's server holds is skipped; -1 when none was found.
inline int FreeTablePortOffset(std::mt19937& random)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int offset = 10000 + int(random() % 18000);
        if (TablePortsFree(offset)) return offset;
    }
    return -1;
}
