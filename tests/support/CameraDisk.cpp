#include "support/CameraDisk.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

bool Run_Fixture_Script(const std::string& Script, const std::string& Args, std::string* WhyNot) {
    if (std::system("PATH=$PATH:/usr/sbin:/sbin command -v mkfs.fat >/dev/null && "
                    "command -v mcopy >/dev/null") != 0) {
        if (WhyNot != nullptr)
            *WhyNot = "mkfs.fat or mtools missing (install dosfstools and mtools)";
        return false;
    }
    const std::string cmd = "bash '" VM_FIXTURES_DIR "/" + Script + "' " + Args;
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << cmd << " failed";
        if (WhyNot != nullptr)
            *WhyNot = cmd + " failed";
        return false;
    }
    return true;
}

bool Make_Camera_Disk(int SectorsPerCluster, const std::string& Path,
                      std::vector<RCameraPhoto>& Photos, std::string* WhyNot) {
    if (!Run_Fixture_Script("make_camera_disk.sh", std::to_string(SectorsPerCluster) + " '" + Path + "'",
                            WhyNot))
        return false;
    std::ifstream in(Path + ".manifest");
    std::string line;
    Photos.clear();
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        RCameraPhoto p;
        std::string size;
        std::getline(fields, p.Path, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, p.Sha256, '\t');
        p.SizeBytes = std::stoull(size);
        Photos.push_back(p);
    }
    return !Photos.empty();
}
