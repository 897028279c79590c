// Vellomar: recovers the files of a damaged FAT32 volume from its raw sectors.

#include <cstdio>
#include <cstring>

#include "app/StakDump.h"
#include "shared/DrDef.h"

int main(int argc, char** argv) {
    Install_Crash_Report();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", Version);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: vellomar [--help] [--version]\n"
                        "Vellomar reads a damaged FAT32 disk or image and never writes to it.\n"
                        "The recovery commands are still being built.\n");
            return 0;
        }
    }
    std::fprintf(stderr, "vellomar: the recovery commands are still being built; see --help\n");
    return 2;
}
