#pragma once
// A camera's card with its FAT gone, made by make_camera_disk.sh (see there):
// photos written one at a time into two folders, whose later clusters lie
// between the photos' data; boot sectors and both FATs zeroed.

#include <cstdint>
#include <string>
#include <vector>

struct RCameraPhoto {
    std::string Path; // "DCIM/100CAMRA/IMG_20241224_100037.jpg"
    std::uint64_t SizeBytes = 0;
    std::string Sha256;
};

// Runs the fixture script Script (in tests/fixtures) with Args (quoted by
// the caller). False with the reason in *WhyNot when mkfs.fat or mtools is
// missing; a script failure also fails the test.
bool Run_Fixture_Script(const std::string& Script, const std::string& Args, std::string* WhyNot);

// Makes the card with SectorsPerCluster at Path and reads its manifest into
// Photos. False with the reason in *WhyNot when mkfs.fat or mtools is
// missing; a script failure also fails the test.
bool Make_Camera_Disk(int SectorsPerCluster, const std::string& Path,
                      std::vector<RCameraPhoto>& Photos, std::string* WhyNot);
