// The other process of the process-layer tests.  Modes:
//   detach PIDFILE       start "/bin/sleep 30" detached, write its pid to
//                        PIDFILE and end at once.
//   sleep SECONDS        sleep, ignoring SIGTERM when SECONDS is negative.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/process.h"

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::string mode = argv[1];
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
    if (mode == "sleep" && argc >= 3) {
        int seconds = atoi(argv[2]);
        if (seconds < 0) {
            signal(SIGTERM, SIG_IGN);
            seconds = -seconds;
        }
        sleep(unsigned(seconds));
        return 7;
    }
    return 2;
}
