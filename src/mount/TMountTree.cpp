#include "mount/TMountTree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "nfs/OWalkControl.h"
#include "nfs/TFileEntryTable.h"
#include "nfs/TVerzEintrag.h"

namespace {

// As the copy: numbered names are tried up to this suffix.
constexpr int NUMBERED_NAME_MAX = 99999;

bool Is_Volume_Label(const TVerzEintrag& E) {
    return (E.GetAttribute() & faVolumeID) != 0;
}

std::string Child_Path(const std::string& Parent, const std::string& Name) {
    return Parent == "/" ? "/" + Name : Parent + "/" + Name;
}

// The parent's number, then the name: no name holds a "/", so no two
// differ only in where one ends.
std::string Child_Key(std::uint32_t Parent, std::string_view Name) {
    std::string key = std::to_string(Parent);
    key += '/';
    key += Name;
    return key;
}
} // namespace

namespace {
constexpr std::size_t PAGE_BYTES = 4096;
} // namespace

void TMountTree::OPageFree::operator()(Byte* P) const {
    ::operator delete[](P, std::align_val_t(PAGE_BYTES));
}

TMountTree::TMountTree(TDriveHandler& D) : D(D) {}

std::unique_ptr<TMountTree> TMountTree::Build(TDriveHandler& D) {
    if (!D.Nfs || !D.Nfs->FET)
        return nullptr;
    std::unique_ptr<TMountTree> tree(new (std::nothrow) TMountTree(D));
    if (!tree)
        return nullptr;
    tree->ClusterSizeBytes = std::int64_t{D.Buffered_Cluster_Sectors()} * SECTOR_SIZE;
    tree->LastCluster = D.Cluster.Last;
    tree->BuiltAt = time(nullptr);
    tree->Piece.reset(
        static_cast<Byte*>(::operator new[](static_cast<std::size_t>(TDriveHandler::RUN_READ_BYTES),
                                            std::align_val_t(PAGE_BYTES), std::nothrow)));
    RMountNode root;
    root.IsDir = true;
    root.MTime = tree->BuiltAt;
    if (std::unique_ptr<TVerzEintrag> own = D.Nfs->FET->Get_Dir_Entry(0))
        Dos_Stamp_To_Time(own->GetDateTime(), root.MTime);
    tree->Nodes.push_back(std::move(root));
    tree->ByPath.emplace("/", 0);
    std::set<std::string> unused;
    WalkControl.Reset();
    tree->Build_Level(0, "/", 0, "", unused, true);
    tree->Canceled = WalkControl.ReturnTo == 0;
    WalkControl.Reset();
    return tree;
}

std::uint32_t TMountTree::Add_Node(RMountNode Node, std::uint32_t Parent, const std::string& Path) {
    const auto no = static_cast<std::uint32_t>(Nodes.size());
    (Node.IsDir ? Dirs : Files) += 1;
    Nodes.push_back(std::move(Node));
    Nodes[Parent].Children.push_back(no);
    ByParent.emplace(Child_Key(Parent, Nodes[no].Name), no);
    ByPath.emplace(Path, no);
    return no;
}

void TMountTree::Build_Level(Longint Group, const std::string& Path, std::uint32_t Parent,
                             const std::string& Name, std::set<std::string>& Taken, bool Top) {
    // Path is the parent's; the copy logs the path it means to make.
    if (!WalkControl.Enter(Group, Top ? Path : Child_Path(Path, Name), "Mounting group "))
        return;
    if (WalkControl.Work()) {
        std::uint32_t self = 0;
        std::string here = Path;
        bool made = Top;
        // Named as the copy names the directory it makes: after the walk
        // let it in, numbered when its directory holds the name already.
        for (int n = 0; !made && n <= NUMBERED_NAME_MAX; ++n) {
            const std::string name = n == 0 ? Name : TDriveHandler::Numbered_Name(Name, n, true);
            if (!Taken.insert(name).second)
                continue;
            RMountNode node;
            node.Name = name;
            node.IsDir = true;
            node.MTime = BuiltAt;
            // The date and time the copy gives the directory: its own entry's.
            if (std::unique_ptr<TVerzEintrag> own = D.Nfs->FET->Get_Dir_Entry(Group))
                Dos_Stamp_To_Time(own->GetDateTime(), node.MTime);
            here = Child_Path(Path, name);
            self = Add_Node(std::move(node), Parent, here);
            made = true;
        }
        TFileEntryTable& fet = *D.Nfs->FET;
        Longint idx = 0;
        if (made && fet.Search_Group(Group, idx)) {
            std::set<std::string> taken; // names made in this directory
            for (;; ++idx) {
                std::unique_ptr<TVerzEintrag> fe = fet.Get_Entry(*fet.ForGroup, idx);
                if (!fe || fe->GetGroup() != Group)
                    break;
                if (Is_Volume_Label(*fe))
                    continue;
                if (WalkControl.ReturnTo == 0)
                    break;
                const std::string name = D.Host_Name(*fe, true);
                if (fe->IsDir()) {
                    Build_Level(fe->GetID(), here, self, name, taken, false);
                    continue;
                }
                for (int n = 0; n <= NUMBERED_NAME_MAX; ++n) {
                    const std::string numbered =
                        n == 0 ? name : TDriveHandler::Numbered_Name(name, n, true);
                    if (!taken.insert(numbered).second)
                        continue;
                    RMountNode node;
                    node.Name = numbered;
                    node.SizeBytes = D.Recoverable_Bytes(*fe);
                    node.Start = fe->GetStart();
                    node.MTime = BuiltAt;
                    Dos_Stamp_To_Time(fe->GetDateTime(), node.MTime);
                    Add_Node(std::move(node), self, Child_Path(here, numbered));
                    break;
                }
            }
        }
    }
    WalkControl.Leave();
}

std::int64_t TMountTree::Find(std::string_view Path) const {
    const auto it = ByPath.find(std::string(Path));
    if (it == ByPath.end())
        return -1;
    return it->second;
}

std::int64_t TMountTree::Child(std::uint32_t Dir, std::string_view Name) const {
    const auto it = ByParent.find(Child_Key(Dir, Name));
    if (it == ByParent.end())
        return -1;
    return it->second;
}

std::unique_ptr<OMountFile> TMountTree::Open(std::uint32_t No) {
    if (No >= Nodes.size() || Nodes[No].IsDir)
        return nullptr;
    std::unique_ptr<OMountFile> f(new (std::nothrow) OMountFile);
    if (!f)
        return nullptr;
    f->SizeBytes = Nodes[No].SizeBytes;
    if (f->SizeBytes == 0)
        return f;
    std::lock_guard<std::mutex> lock(DiskLock);
    if (D.Nfs && D.Nfs->Fat)
        f->Chain = D.Nfs->Fat->Get_Chain(Nodes[No].Start);
    if (!f->Chain)
        return nullptr;
    std::int64_t first = 0;
    f->RunFirstIndex.reserve(static_cast<std::size_t>(f->Chain->Get_NoRuns()));
    for (Integer r = 0; r < f->Chain->Get_NoRuns(); ++r) {
        f->RunFirstIndex.push_back(first);
        first += f->Chain->Get_Run(r).Count();
    }
    return f;
}

OMountFile* TMountTree::Open_Kept(std::uint32_t No) {
    std::unique_ptr<OMountFile> f = Open(No);
    if (!f)
        return nullptr;
    OMountFile* handle = f.get();
    std::lock_guard<std::mutex> lock(KeptLock);
    Kept.emplace(handle, std::move(f));
    return handle;
}

void TMountTree::Close(OMountFile* File) {
    std::lock_guard<std::mutex> lock(KeptLock);
    Kept.erase(File);
}

std::int64_t TMountTree::Read(const OMountFile& File, std::int64_t Offset, std::size_t Count,
                              Byte* Out) {
    if (Offset < 0 || Offset >= File.SizeBytes || Count == 0 || !File.Chain ||
        ClusterSizeBytes <= 0 || File.RunFirstIndex.empty())
        return 0;
    const std::int64_t want =
        std::min<std::int64_t>(static_cast<std::int64_t>(Count), File.SizeBytes - Offset);
    const std::int64_t firstK = Offset / ClusterSizeBytes;
    const std::int64_t lastK = (Offset + want - 1) / ClusterSizeBytes;
    const TChain& chain = *File.Chain;
    auto r = static_cast<Integer>(
        std::upper_bound(File.RunFirstIndex.begin(), File.RunFirstIndex.end(), firstK) -
        File.RunFirstIndex.begin() - 1);
    std::int64_t within = firstK - File.RunFirstIndex[static_cast<std::size_t>(r)];
    std::lock_guard<std::mutex> lock(DiskLock);
    // The clusters that hold the wanted bytes, as a chain of their own: the
    // copy's chain reader then reads them as it reads a whole file, runs
    // in large reads and unreadable sectors through the sector source.
    std::unique_ptr<TChain> piece;
    for (std::int64_t k = firstK; k <= lastK; ++k, ++within) {
        while (r < chain.Get_NoRuns() && within >= chain.Get_Run(r).Count()) {
            ++r;
            within = 0;
        }
        if (r >= chain.Get_NoRuns())
            break;
        const Longint cl = chain.Get_Run(r).No(static_cast<Longint>(within));
        if (!piece) {
            piece = TChain::Init(cl, true);
            if (!piece)
                return -1;
        } else if (!piece->Add_Cluster(cl, true)) {
            return -1;
        }
    }
    if (!piece)
        return 0;
    const std::int64_t skip = Offset - firstK * ClusterSizeBytes;
    const std::int64_t got = D.Read_Chain(
        *piece, skip + want,
        [&](const Byte* Data, std::int64_t At, std::int64_t N) {
            const std::int64_t from = std::max(At, skip);
            const std::int64_t to = std::min(At + N, skip + want);
            if (from < to)
                std::memcpy(Out + (from - skip), Data + (from - At),
                            static_cast<std::size_t>(to - from));
            return true;
        },
        Piece.get());
    return got > skip ? got - skip : 0;
}
