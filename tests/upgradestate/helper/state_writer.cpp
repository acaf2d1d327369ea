// Test equipment: a writer or a reader of the installed state of a folder,
// run as a process of its own beside others.
//   state_writer write <folder> <prefix> <count>: records <prefix><i> as
//       version 1.0.<i>, one update each; exit 1 at the first failed update.
//   state_writer read <folder> <stop file>: reads the state again and again
//       until the stop file exists; prints "reads <n> unreadable <m>" and
//       exits 3 when a read found the state damaged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "autoupgrade/au_installed.h"

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 4) return 2;
    const std::string mode = argv[1], folder = argv[2];
    if (mode == "write" && argc == 5) {
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            const std::string name = argv[3] + std::to_string(i);
            const patchwell::InstalledStateUpdate update =
                patchwell::UpdateInstalledState(folder, {{name, "1.0." + std::to_string(i)}});
            if (update.error || update.damaged) {
                std::printf("update %d failed: error %d damaged %d\n", i, update.error, int(update.damaged));
                return 1;
            }
        }
        return 0;
    }
    if (mode == "read" && argc == 4) {
        long reads = 0, unreadable = 0;
        while (::access(argv[3], F_OK) != 0) {
            patchwell::InstalledState state;
            ++reads;
            if (patchwell::ReadInstalledState(folder, &state) < 0) ++unreadable;
        }
        std::printf("reads %ld unreadable %ld\n", reads, unreadable);
        return unreadable ? 3 : 0;
    }
    return 2;
}
