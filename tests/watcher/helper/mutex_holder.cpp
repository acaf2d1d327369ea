// Test helper: holds the named mutex given (owned, as a running client
// holds its single-instance mutex) for the milliseconds given, then ends.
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
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    CloseHandle(mutex);
    return 0;
}
