#pragma once
// A small FAT32 volume laid out by hand in an all-zero memory disk, for the
// identification tests. The default layout (8 sectors per cluster, cluster 0
// at sector 976) is the one two "."/".." sectors at 1000 (cluster 3) and 1064
// (cluster 11) imply; the last cluster to the end of the disk is then
// (20000 - 976) div 8 - 1 = 2377, 19 FAT sectors. FAT2 is placed right before
// the data area (973..991) and FAT1 before it (954..972), where the
// identification expects them; nothing is written until a test asks.

#include <cstring>
#include <memory>

#include "drive/TDriveHandler.h"
#include "nfs/TFat.h"
#include "support/EntryBuilder.h"
#include "support/TFakeSectorReader.h"

struct TTinyVolume {
    static constexpr Longint SECTORS = 20000;
    static constexpr Longint CLUSTER_SIZE = 8;
    static constexpr Longint CLUSTER0 = 976; // sector of cluster 0
    static constexpr Longint DATA = 992;     // sector of cluster 2
    static constexpr Longint LAST = 2377;    // last cluster to the end of the disk
    static constexpr Longint FAT1 = 954;
    static constexpr Longint FAT2 = 973;
    static constexpr Integer DRIVE = 0x80;

    TFakeSectorReader* Disk = nullptr; // owned by D's sector source
    std::unique_ptr<TDriveHandler> D;

    explicit TTinyVolume(Longint Sectors = SECTORS) {
        auto reader = std::make_unique<TFakeSectorReader>(Sectors);
        std::fill(reader->Image.begin(), reader->Image.end(), 0);
        Disk = reader.get();
        D = TDriveHandler::Init(
            DRIVE, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, DRIVE, std::move(reader)));
    }

    Byte* At(Longint Sector, int Byte_Offset = 0) {
        return Disk->Image.data() + std::size_t(Sector) * SECTOR_SIZE + Byte_Offset;
    }
    // The 32-bit entry k (0..127) of a sector.
    void Put_Long(Longint Sector, int k, Longint Value) {
        std::memcpy(At(Sector, k * 4), &Value, 4);
    }
    void Put_Entry(Longint Sector, int Slot, const REntryBytes& E) {
        std::memcpy(At(Sector, Slot * 32), E.data(), 32);
    }

    // A sub-directory's first sector: "." naming Cluster, then "..".
    void Sub_Dir(Longint Sector, Longint Cluster) {
        Put_Entry(Sector, 0,
                  Make_Entry(".       ", "   ", 0x10, Pack_Time(1, 2, 4), Pack_Date(2001, 2, 3),
                             Cluster, 0));
        Put_Entry(
            Sector, 1,
            Make_Entry("..      ", "   ", 0x10, Pack_Time(1, 2, 4), Pack_Date(2001, 2, 3), 0, 0));
    }
    // The two finds that fix the default geometry.
    void Geometry() {
        Sub_Dir(1000, 3);
        Sub_Dir(1064, 11);
    }

    // Entry Cl of the FAT copy that starts at sector Start.
    void Fat_Entry(Longint Start, Longint Cl, Longint Value) {
        Put_Long(Start + Cl / 128, Cl % 128, Value);
    }
    // The media entries 0 and 1 that begin every copy.
    void Fat_Head(Longint Start) {
        Fat_Entry(Start, 0, 0x0FFFFFF8);
        Fat_Entry(Start, 1, FAT_EOC_LAST);
    }
    // A contiguous chain First..Last ending in an end mark.
    void Fat_Chain(Longint Start, Longint First, Longint Last) {
        for (Longint c = First; c < Last; ++c)
            Fat_Entry(Start, c, c + 1);
        Fat_Entry(Start, Last, FAT_EOC_LAST);
    }
};
