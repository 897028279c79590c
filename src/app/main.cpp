// Vellomar: recovers the files of a damaged FAT32 volume from its raw sectors.

#include <cstdio>

#include "app/CommandLine.h"
#include "app/FullScreen.h"
#include "app/StakDump.h"
#include "app/Unattended.h"
#include "shared/DrDef.h"

int main(int argc, char** argv) {
    Install_Crash_Report();
    RCommandLine line;
    int exitCode = 0;
    if (!Parse_Command_Line(argc, argv, line, exitCode))
        return exitCode;
    if (line.Version) {
        std::printf("%s\n", Version);
        return 0;
    }
    if (!line.Recover.empty())
        return Run_Unattended(line);
    return Run_Full_Screen(line);
}
