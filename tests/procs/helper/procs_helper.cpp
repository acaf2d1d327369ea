// The other process of the process-layer tests.  Modes:
//   hold NAME [own]      open or create the mutex NAME (owned with "own"),
//                        print "ready existed" or "ready created", then
//                        hold it for a minute or until killed.
//   race NAME GO         print "waiting", wait until the file GO exists
//                        (at most a minute), then try to create
//                        NAME owned; print "won" or "lost", then hold it
//                        for a minute or until killed.
//   detach PIDFILE       start "/bin/sleep 30" detached, write its pid to
//                        PIDFILE and end at once.
//   copy FROM TO         CopyFileA, overwriting; prints 0 or the Windows code.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/file_ops.h"
#include "platform/last_error.h"
#include "platform/named_mutex.h"
#include "platform/process.h"

namespace {

// Holds on until killed, for at most a minute: long enough for any test,
// short enough that a helper left by a crashed test goes by itself.
void HoldOn()
{
    for (int i = 0; i < 600; ++i) usleep(100000);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "hold" && argc >= 3) {
        bool own = argc >= 4 && std::string(argv[3]) == "own";
        HANDLE h = CreateMutexA(nullptr, own ? TRUE : FALSE, argv[2]);
        if (!h) return 3;
        printf("ready %s\n", GetLastError() == ERROR_ALREADY_EXISTS ? "existed" : "created");
        fflush(stdout);
        HoldOn();
        return 0;
    }
    if (mode == "race" && argc >= 4) {
        printf("waiting\n");
        fflush(stdout);
        // The start is a file: looked for every 0.2 ms (all racers go at
        // nearly the same moment), for at most a minute.
        for (int i = 0; i < 300000 && access(argv[3], F_OK) != 0; ++i) usleep(200);
        HANDLE h = CreateOwnedMutex(argv[2]);
        printf("%s\n", h ? "won" : "lost");
        fflush(stdout);
        HoldOn();
        return 0;
    }
    if (mode == "detach" && argc >= 3) {
        HANDLE h = nullptr;
        if (StartProcess({"/bin/sleep", "30"}, "/", PROCESS_DETACHED, &h) != 0) return 3;
        FILE* f = fopen(argv[2], "w");
        if (!f) return 4;
        fprintf(f, "%u\n", unsigned(GetProcessId(h)));
        fclose(f);
        CloseHandle(h);
        return 0;
    }
    if (mode == "copy" && argc >= 4) {
        BOOL ok = CopyFileA(argv[2], argv[3], FALSE);
        printf("%u\n", ok ? 0u : unsigned(GetLastError()));
        return ok ? 0 : 1;
    }
    return 2;
}
