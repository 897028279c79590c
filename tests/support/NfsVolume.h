#pragma once
// A drive handler with a known geometry over a memory disk and a new file
// system made by hand, for the tests of the long-name gathering and the
// extraction: entries are filed as the directory evaluation files them and
// their chains written straight into the new FAT.
//
// Geometry: 4 sectors per cluster (2048 bytes), cluster 0 at sector 100, the
// last cluster 200; cluster c lies at sector 100 + 4 c. Every data cluster is
// filled with a pattern of its own (Pattern), so a copied file shows which
// cluster each of its parts came from.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TFileSystem.h"
#include "nfs/TVerzEintrag.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"
#include "support/TFakeSectorReader.h"

// H is the handler class: TDriveHandler, or the program's drive object.
template <class H> struct TNfsVolumeOf {
    static constexpr Longint SIZE = 4; // sectors per cluster
    static constexpr Longint CLUSTER0 = 100;
    static constexpr Longint LAST = 200;
    static constexpr Longint SECTORS = CLUSTER0 + (LAST + 1) * SIZE;
    static constexpr Longint BYTES = SIZE * SECTOR_SIZE; // per cluster

    TFakeSectorReader* Disk = nullptr; // owned by D's sector source; nullptr over a file
    std::unique_ptr<H> D;
    FILE* Null = nullptr;

    // Over a memory disk, or over Reader (an image file) as drive Drive.
    explicit TNfsVolumeOf(std::unique_ptr<TSectorReader> Reader = nullptr, Integer Drive = 0x80) {
        Set_Stream_Strategy("M");
        if (Reader == nullptr) {
            auto mem = std::make_unique<TFakeSectorReader>(SECTORS);
            Disk = mem.get();
            for (Longint c = 2; c <= LAST; ++c)
                Fill(c);
            Reader = std::move(mem);
        }
        D = H::Init(
            Drive, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, Drive, std::move(Reader)));
        D->Cluster.Size = SIZE;
        D->Cluster.Last = LAST;
        D->Cluster.StartSektor = CLUSTER0;
        D->Set_Buf_Size(BYTES, "test", true);
        Null = std::fopen("/dev/null", "r+");
        D->ConsoleIn = Null;
        D->ConsoleOut = Null;
        D->Nfs = std::make_unique<TFileSystem>(SIZE, LAST);
        D->Nfs->Create_Fat();
        D->Nfs->Create_CC();
        D->Nfs->Create_FET();
        D->Nfs->Create_LFN();
    }
    ~TNfsVolumeOf() {
        D.reset();
        if (Null != nullptr)
            std::fclose(Null);
    }

    // The byte at offset i of cluster c as the memory disk holds it.
    static char Pattern(Longint c, std::size_t i) {
        return static_cast<char>('a' + (c * 7 + i / 100) % 26);
    }
    void Fill(Longint c) {
        Byte* p = Cluster_At(c);
        for (std::size_t i = 0; i < BYTES; ++i)
            p[i] = static_cast<Byte>(Pattern(c, i));
    }
    Byte* Cluster_At(Longint c) {
        return Disk->Image.data() + static_cast<std::size_t>(CLUSTER0 + c * SIZE) * SECTOR_SIZE;
    }
    // The bytes a file of Length bytes along Chain holds.
    static std::string Expected(const std::vector<Longint>& Chain, std::size_t Length) {
        std::string s;
        for (Longint c : Chain)
            for (std::size_t i = 0; i < BYTES && s.size() < Length; ++i)
                s += Pattern(c, i);
        return s;
    }

    // Directory entry Slot (0..63) of cluster c on the memory disk.
    void Put_Slot(Longint c, int Slot, const REntryBytes& E) {
        std::memcpy(Cluster_At(c) + Slot * 32, E.data(), 32);
    }
    // Every slot of cluster c empty (end of directory).
    void Clear(Longint c) { std::memset(Cluster_At(c), 0, BYTES); }

    // The synthetic root entry: group -1, ID 0, start cluster 2, closed.
    void Root() {
        TVerzEintrag root("ROOT    ", "   ", faDirectory, "12:00:00", "20240101", 2, 0, -1);
        root.SetID(0);
        TFileEntryTable& fet = *D->Nfs->FET;
        fet.Put_Entry(*fet.ForId, fet.Count, root);
        ++fet.Count;
        D->Nfs->Fat->PutEntry(2, FAT_CLOSED_END);
    }
    // Files E under Group as the directory evaluation does, and writes Chain
    // (for a file) into the new FAT; the first cluster of Chain should be
    // E's start.
    void File(const REntryBytes& E, Longint Group, const std::vector<Longint>& Chain = {}) {
        TVerzEintrag e(E.data());
        D->Nfs->Add_File(e, Group);
        for (std::size_t i = 0; i < Chain.size(); ++i)
            D->Nfs->Fat->PutEntry(Chain[i], i + 1 < Chain.size() ? Chain[i + 1] : FAT_CLOSED_END);
    }
    // An entry filed directly, bypassing the tests of Add_File (names a
    // damaged recovery file could hold).
    void Raw_File(TVerzEintrag& E, Longint Group, const std::vector<Longint>& Chain) {
        E.SetGroup(Group);
        TFileEntryTable& fet = *D->Nfs->FET;
        fet.Put_Entry(*fet.ForId, fet.Count, E);
        ++fet.Count;
        for (std::size_t i = 0; i < Chain.size(); ++i)
            D->Nfs->Fat->PutEntry(Chain[i], i + 1 < Chain.size() ? Chain[i + 1] : FAT_CLOSED_END);
    }
    void Sorted() { D->Nfs->FET->Sort_it(); }
};

using TNfsVolume = TNfsVolumeOf<TDriveHandler>;
