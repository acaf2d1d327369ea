// The test program of the child-life tests: it starts the testserver
// program (with the process's identity, as every test program does) and
// /bin/sleep from a thread of its own that ends at once, writes
//   server <pid>
//   sleeper <pid>
//   identity <the identity file's folder>
//   ready
// and then waits for the line "exit" on its standard input (ending
// normally, status 0) or for its end (at most two minutes).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/testserver_process.h"

int main()
{
    TestServerProcess server;
    if (!server.Start({}, false)) {
        std::fprintf(stderr, "childlife_helper: the test server did not start\n");
        return 1;
    }
    ChildProcess sleeper;
    bool started = false;
    std::thread([&] { started = sleeper.Start({"/bin/sleep", "120"}); }).join();
    if (!started) return 1;
    std::printf("server %d\nsleeper %d\nidentity %s\nready\n", server.child.pid(), sleeper.pid(),
                std::filesystem::path(TestWireIdentity::Path()).parent_path().c_str());
    std::fflush(stdout);
    std::string input;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline && input.find("exit\n") == std::string::npos) {
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char chunk[64];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0) break;
        input.append(chunk, size_t(n));
    }
    return input.find("exit\n") == std::string::npos ? 3 : 0;
}
