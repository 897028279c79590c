#pragma once
// The whole road on a disk image through the recording host, as the tests of
// real volumes drive it: the drive handler over the image, identified,
// collected, and its tree copied out.

#include <cstdio>
#include <memory>
#include <string>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "sector/TSectorReader.h"
#include "util/Paths.h"

// The stream types a collection stores and loads.
inline void Register_Collection_Types() {
    TDriveHandler::Register();
    TVerzEintrag::Register();
    TDir::Register();
    TFat::Register();
    TClusterClassification::Register();
}

// The drive handler of the image at Path, read through Reader (the image
// file itself when none), its console output to Console. The disk sources
// hold the image alone. nullptr when the handler cannot be had.
inline std::unique_ptr<TDriveHandler> Image_Handler(const std::string& Path, FILE* Console,
                                                    std::unique_ptr<TSectorReader> Reader = nullptr) {
    Clear_Disk_Sources();
    const Integer drive = Add_Disk_Source(Path);
    int err = 0;
    if (Reader == nullptr)
        Reader = Open_Sector_Reader(Path, err);
    auto d = TDriveHandler::Init(drive, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, drive, std::move(Reader)));
    if (d != nullptr)
        d->ConsoleOut = Console;
    return d;
}

// Copies the whole recovered tree of D below Dir/ROOT; false when ROOT
// cannot be made.
inline bool Copy_Whole_Tree(TDriveHandler& D, const std::string& Dir) {
    if (!Force_Path(Dir + "/ROOT"))
        return false;
    WalkControl.Reset();
    D.Retrieve_from_FET(0, Dir + "/ROOT/", true, "*.*");
    return true;
}
