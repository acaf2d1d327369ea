// Test helper: holds the named mutex given (owned, as a running client
// holds its single-instance mutex), writes "holding" once it does, and ends
// after the milliseconds given (the test usually ends it sooner).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/named_mutex.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    HANDLE mutex = CreateOwnedMutex(argv[1]);
    if (!mutex) return 3;
    std::printf("holding\n");
    std::fflush(stdout);
    // Its life: a helper left by a crashed test ends by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    CloseHandle(mutex);
    return 0;
}
