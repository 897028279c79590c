#include "nfs/TFileSystem.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "nfs/LfnBatch.h"
#include "shared/TAppInterface.h"
#include "storage/StreamCheck.h"
#include "util/Heap.h"
#include "util/Strings.h"

namespace {

// Longest ToPath the tree walk shows.
constexpr std::size_t TREE_PATH_MAX = 79;

void Log(const std::string& Msg) {
    if (Anwendung != nullptr)
        Anwendung->Notify(Msg);
}

void Progress(Longint Value) {
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Value);
}

// Reads the next registered object of S into Part: a missing part (type 0)
// leaves it nil. A part of another type than the place expects is damage,
// refused before its loader makes anything.
template <class T> bool Get_Part(TStream& S, Word Expected, std::unique_ptr<T>& Part) {
    std::unique_ptr<TStreamable> p = S.Get({Expected});
    if (S.Status != stOk)
        return false;
    if (!p)
        return true;
    const TStreamable& got = *p;
    if (got.ObjType() != Expected || typeid(got) != typeid(T)) {
        S.Error(stReadError, 0);
        return false;
    }
    Part.reset(static_cast<T*>(p.release()));
    return true;
}

// A node that grows by one place per child copies its places for every
// child; places double while the level adds children, and Trim gives the
// node back the room a node grown one by one has, so its stream form stays
// what it always was.
void Make_Room(TDir& Node) {
    if (Node.Count() == Node.Limit())
        Node.SetLimit(std::max(4, Node.Limit() * 2));
}

void Trim(TDir& Node) {
    Node.SetLimit(std::max(Node.Count(), 1));
}

} // namespace

TFileSystem::TFileSystem(Word AClusterSize, Longint ALastCluster)
    : ClusterSize(AClusterSize), LastCluster(ALastCluster) {}

TFileSystem::~TFileSystem() {
    Fat.reset();
    Files.reset();
    CC.reset();
    Jobs.reset();
    FET.reset();
    LFN.reset();
}

std::unique_ptr<TStreamable> TFileSystem::Load(TStream& S) {
    Log("Loading new file system...");
    if (!S.CanHold(6))
        return nullptr;
    const Word clusterSize = S.ReadWord();
    const Longint lastCluster = S.ReadLongint();
    // The job list is sized by LastCluster before anything else checks it.
    if (lastCluster < 0 || lastCluster > FAT_MAX_LAST_CLUSTER) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    std::unique_ptr<TFileSystem> fs(new (std::nothrow) TFileSystem(clusterSize, lastCluster));
    if (!fs) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    if (!Get_Part(S, otFat, fs->Fat) || !Get_Part(S, otDir, fs->Files) ||
        !Get_Part(S, otClusterClassification, fs->CC) || !Get_Part(S, otFileEntryTable, fs->FET) ||
        !Get_Part(S, otLongFileNameTable, fs->LFN))
        return nullptr;
    // Every table is made for the volume's last cluster; one made for
    // another would be read beyond its end or leave clusters without entry.
    if ((fs->Fat && fs->Fat->LastCluster != lastCluster) ||
        (fs->CC && fs->CC->LastCluster != lastCluster) ||
        (fs->LFN && fs->LFN->LastCluster != lastCluster)) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    // The job list's swap stream is sized by LastCluster, and only a table
    // read whole from S vouches for that number: without one a damaged word
    // would ask for gigabytes, and a failing job stream ends the program.
    if (!fs->Fat && !fs->CC && !fs->LFN) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    fs->Create_Jobs();
    return fs;
}

void TFileSystem::Store(TStream& S) const {
    Log("Storing new file system...");
    S.WriteWord(ClusterSize);
    S.WriteLongint(LastCluster);
    S.Put(Fat.get());
    S.Put(Files.get());
    S.Put(CC.get());
    S.Put(FET.get());
    S.Put(LFN.get());
}

void TFileSystem::Register() {
    RegisterType(otFileSystem, &TFileSystem::Load);
}

void TFileSystem::Create_Fat() {
    Fat.reset();
    Fat = TFat::Init(LastCluster);
    if (!Fat)
        Log("***ERROR: no new FAT for the last cluster " + l2s(LastCluster));
}

void TFileSystem::Create_CC() {
    CC.reset();
    CC.reset(new (std::nothrow) TClusterClassification(LastCluster, NFS_CC_SEGMENT));
    GetMemCheck(CC.get(), "initializing Cluster classification", true);
}

void TFileSystem::Create_Jobs() {
    Jobs.reset();
    const Longint clusters = LastCluster < MAX_LONGINT ? LastCluster + 1 : MAX_LONGINT;
    Jobs.reset(new (std::nothrow) TJobStore(clusters));
    GetMemCheck(Jobs.get(), "initializing Job list", true);
}

void TFileSystem::Create_FET() {
    FET.reset();
    FET.reset(new (std::nothrow) TFileEntryTable());
    GetMemCheck(FET.get(), "initializing file entry table", true);
}

void TFileSystem::Create_LFN() {
    LFN.reset();
    LFN = TLongFileNameTable::Init(LastCluster);
    if (!LFN)
        Log("***ERROR: no long file name table for the last cluster " + l2s(LastCluster));
}

bool TFileSystem::Add_File(TVerzEintrag& Entry, Longint RelatedDirCluster) {
    if (!Fat || !FET)
        return false;
    const Longint start = Entry.GetStart();
    // A directory is filed even over a taken start: its entries are its
    // group, whatever the FAT says.
    if (Fat->GetEntry(start) != FAT_FREE && !Entry.IsDir())
        return false;
    if (Entry.Dot() || Entry.DotDot())
        return true;
    Entry.SetGroup(RelatedDirCluster);
    FET->Put_Entry(*FET->ForId, FET->Count, Entry);
    ++FET->Count;
    if (start >= 2) {
        const Longint clusterBytes = Longint{ClusterSize} * SECTOR_SIZE;
        Fat->PutEntry(start, Entry.GetLength() <= clusterBytes ? FAT_CLOSED_END : FAT_OPEN_END);
    }
    return true;
}

void TFileSystem::Classify_Scattered_File_Starts() {
    if (!CC || !FET)
        return;
    const Longint count = FET->Count;
    for (Longint n = 0; n < count; ++n) {
        if (n % 100 == 0)
            Progress(Percentage(0, count, n));
        std::unique_ptr<TVerzEintrag> e = FET->Get_Entry(*FET->ForId, n);
        if (e && (e->Attr() & (faDirectory | faVolumeID)) == 0)
            CC->Classify(e->GetStart(), clScatteredDirFileStart, true);
    }
    Progress(-1);
}

void TFileSystem::Create_Dir_Tree(Longint Group, const std::string& ToPath,
                                  std::unique_ptr<TDir>& Tree) {
    Dir_Tree_Level(Group, ToPath, Tree.get(), &Tree);
}

template <class FVisit, class FAfter>
void TFileSystem::Walk_Level(Longint Group, const std::string& ToPath, const char* Verb, FVisit&& Visit,
                             FAfter&& After) {
    // No cap on the entries: each group is entered once per walk, so a walk
    // fetches each entry of the table at most once.
    if (!WalkControl.Enter(Group, ToPath, Verb))
        return;
    if (WalkControl.Work()) {
        Longint idx = 0;
        if (!FET->Search_Group(Group, idx)) {
            Log("***WARNING: group " + l2s(Group) + " (" + ToPath + ") not found");
        } else {
            for (; WalkControl.Step(); ++idx) {
                std::unique_ptr<TVerzEintrag> fe = FET->Get_Entry(*FET->ForGroup, idx);
                if (!fe || fe->GetGroup() != Group)
                    break;
                Visit(*fe);
            }
        }
        After();
    }
    WalkControl.Leave();
}

void TFileSystem::Dir_Tree_Level(Longint Group, const std::string& AToPath, TDir* Tree,
                                 std::unique_ptr<TDir>* Owner) {
    if (!FET)
        return;
    const std::string ToPath = AToPath.substr(0, TREE_PATH_MAX);
    Walk_Level(
        Group, ToPath, "Recovering group ",
        [&](const TVerzEintrag& fe) {
            const std::string name = fe.GetFullName();
            if (!fe.IsDir()) {
                if (fe.GetLength() > 0)
                    Log(ToPath + name);
                else
                    Log("***IGNORING " + fe.GetLongEntry());
                return;
            }
            std::unique_ptr<TDir> node;
            if (MemAvail() >= NFS_TREE_MIN_HEAP)
                node.reset(new (std::nothrow) TDir(name, fe.GetID()));
            TDir* child = node.get();
            if (child != nullptr && Tree == nullptr && Owner != nullptr) {
                *Owner = std::move(node);
                Tree = child;
            } else if (child != nullptr && Tree != nullptr) {
                Make_Room(*Tree);
                if (Tree->Insert(child))
                    node.release();
                else
                    child = nullptr;
            } else {
                child = nullptr;
            }
            if (child == nullptr) {
                Log("Memory to low, cannot add " + ToPath + name + " program continues");
                return;
            }
            Dir_Tree_Level(fe.GetID(), ToPath + name + "\\", child, nullptr);
        },
        [&] {
            if (Tree != nullptr)
                Trim(*Tree);
        });
}

void TFileSystem::Create_LFN_Batch(TStream& Longbat, Longint Group, const std::string& ToPath) {
    if (!FET || !LFN)
        return;
    // ToPath is not cut: a path cut short would rename another file, or
    // none, instead of this one.
    Walk_Level(
        Group, ToPath, "Looking for group ",
        [&](const TVerzEintrag& fe) {
            // The contents first: their commands must run while the
            // directory still has its short name.
            if (fe.IsDir()) {
                Create_LFN_Batch(Longbat, fe.GetID(), ToPath + fe.GetFullName() + "\\");
                Batch_Entry(Longbat, fe, ToPath);
            } else if (fe.GetLength() > 0) {
                Batch_Entry(Longbat, fe, ToPath);
            } else {
                Log("***IGNORING " + fe.GetLongEntry());
            }
        },
        [] {});
}

void TFileSystem::Batch_Entry(TStream& Longbat, const TVerzEintrag& FE, const std::string& ToPath) {
    const std::string longName = LFN->Get_LFN(FE.GetStart());
    if (longName.empty())
        return;
    const std::string shortPath = ToPath + FE.GetFullName();
    const std::string batchName = Lfn_Batch_Name(longName);
    if (batchName.empty()) {
        Log("***WARNING: long name of " + Readable(shortPath) +
            " holds no character a name may hold");
        return;
    }
    if (!Lfn_Batch_Path_Safe(shortPath)) {
        Log("***WARNING: " + Readable(shortPath) + " cannot be named in the long name batch");
        return;
    }
    const std::string command = Lfn_Batch_Command(shortPath, batchName);
    if (!Write_Batch_Line(Longbat, command))
        Log("***ERROR writing to long name batch");
    else
        Log(command);
}
