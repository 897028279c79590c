#pragma once
// A drive handler over an all-zero memory disk (TTinyVolume) with a chosen
// cluster size and last cluster, and a fresh new file system: cluster
// classification, new FAT and file entry table, on memory swap streams.
// Directory clusters are written entry by entry; a damaged FAT is made on
// request. For the directory evaluation and entry completion tests.

#include <memory>
#include <string>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TFat.h"
#include "nfs/TFileSystem.h"
#include "nfs/TVerzEintrag.h"
#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"
#include "support/TTestHost.h"
#include "support/TinyVolume.h"

// Sets a switch flag (Trace, Maint_Fast) for a scope.
struct OSwitch {
    OSwitch(bool& AFlag, bool Value) : Flag(AFlag), Saved(AFlag) { Flag = Value; }
    ~OSwitch() { Flag = Saved; }
    OSwitch(const OSwitch&) = delete;
    OSwitch& operator=(const OSwitch&) = delete;
    bool& Flag;
    bool Saved;
};

// "NAME.EXT" as the 11 padded bytes of a directory entry.
inline std::string Raw83(const std::string& FullName) {
    std::size_t dot = FullName.find('.');
    std::string name = FullName.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : FullName.substr(dot + 1);
    return (name + "        ").substr(0, 8) + (ext + "   ").substr(0, 3);
}

// A file or a directory entry as a DOS program writes it (05.03.1998).
inline REntryBytes File_Entry(const std::string& FullName, Longint Start, Longint Length) {
    return Make_File(Raw83(FullName), Start, Length);
}
inline REntryBytes Dir_Entry(const std::string& FullName, Longint Start) {
    return Make_File(Raw83(FullName), Start, 0, 0x10);
}

struct TEvalVolume {
    TTestHost Host;
    std::string SavedStrategy = Get_Stream_Strategy();
    TTinyVolume V;
    TDriveHandler& D;

    explicit TEvalVolume(Word ClusterSize = 8, Longint Last = 1000) : D(*V.D) {
        Set_Stream_Strategy("M");
        D.Cluster.Size = ClusterSize;
        D.Cluster.StartSektor = TTinyVolume::CLUSTER0;
        D.Cluster.Last = Last;
        D.Set_Buf_Size(static_cast<Word>(ClusterSize * SECTOR_SIZE), "test", true);
        D.Nfs = std::make_unique<TFileSystem>(ClusterSize, Last);
        D.Nfs->Create_CC();
        D.Nfs->Create_Fat();
        D.Nfs->Create_FET();
        Host.Lines.clear(); // the tables' stream lines
    }
    ~TEvalVolume() {
        D.Nfs.reset();
        D.Fat.reset();
        Set_Stream_Strategy(SavedStrategy);
    }
    TEvalVolume(const TEvalVolume&) = delete;
    TEvalVolume& operator=(const TEvalVolume&) = delete;

    // Entry Slot (0 .. 16 x cluster size - 1) of cluster Cl on the disk.
    void Put(Longint Cl, int Slot, const REntryBytes& E) {
        V.Put_Entry(D.Cluster_to_Sektor(Cl) + Slot / 16, Slot % 16, E);
    }
    // The first sector of cluster Cl on the disk.
    const Byte* Sector_Of(Longint Cl) { return V.At(D.Cluster_to_Sektor(Cl)); }

    // The damaged FAT of the handler, made empty on first use.
    TFat& Damaged() {
        if (!D.Fat)
            D.Fat = TFat::Init(D.Cluster.Last);
        return *D.Fat;
    }
    // Links the clusters in the damaged FAT in this order, ending in an end
    // mark.
    void Chain(const std::vector<Longint>& Cls) {
        for (std::size_t i = 0; i + 1 < Cls.size(); ++i)
            Damaged().PutEntry(Cls[i], Cls[i + 1]);
        Damaged().PutEntry(Cls.back(), FAT_CLOSED_END);
    }

    void Set_Class(Longint Cl, Byte Bits) { D.Nfs->CC->SetClass(Cl, Bits); }
    Byte Class(Longint Cl) { return D.Nfs->CC->GetClass(Cl); }
    bool Assigned(Longint Cl) { return D.Nfs->CC->IsClassified(Cl, clAssigned); }
    // Entry Cl of the new FAT.
    Longint Link(Longint Cl) { return D.Nfs->Fat->GetEntry(Cl); }
    // The clusters of the chain from Cl in the new FAT; empty when none.
    std::vector<Longint> New_Chain(Longint Cl) {
        std::vector<Longint> v;
        std::unique_ptr<TChain> c = D.Nfs->Fat->Get_Chain(Cl);
        for (Longint i = 0; c && i < c->Cluster_Count(); ++i)
            v.push_back(c->Get_Cluster(i));
        return v;
    }

    // Files an entry as directory evaluation does (Add_File).
    bool File(const REntryBytes& E, Longint Group) {
        TVerzEintrag e(E.data());
        return D.Nfs->Add_File(e, Group);
    }
    // The entries of the by-ID half, slot 0 first.
    std::vector<std::unique_ptr<TVerzEintrag>> Filed() {
        std::vector<std::unique_ptr<TVerzEintrag>> v;
        for (Longint n = 0; n < D.Nfs->FET->Count; ++n)
            v.push_back(D.Nfs->FET->Get_Entry(*D.Nfs->FET->ForId, n));
        return v;
    }
    // "NAME.EXT@group" of every filed entry, slot order.
    std::vector<std::string> Filed_Names() {
        std::vector<std::string> v;
        for (const auto& e : Filed())
            v.push_back(e->GetFullName() + "@" + std::to_string(e->GetGroup()));
        return v;
    }
    int Count_Lines(const std::string& Line) const {
        int n = 0;
        for (const std::string& l : Host.Lines)
            n += l == Line;
        return n;
    }
};
