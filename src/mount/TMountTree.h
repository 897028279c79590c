#pragma once
// The rebuilt volume as the mount shows it: every directory and file of the
// recovered tree under the name a long-name copy gives it (numbered names
// where the copy numbers them), with the size a copy of it gets and the date
// of its entry; and the reads of a file's chain at any offset, from any
// thread. Knows nothing of FUSE, so that all of it is tested without a
// mount.

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TChain.h"
#include "shared/Types.h"
#include "util/Dates.h"

// One directory or file of the mounted tree.
struct RMountNode {
    std::string Name; // UTF-8, one component; "" for the root
    bool IsDir = false;
    std::int64_t SizeBytes = 0;          // files: what a copy of it gets (0 for a directory)
    time_t MTime = 0;                    // the entry's date and time, read as local time
    Longint Start = 0;                   // files: first cluster of the chain
    std::vector<std::uint32_t> Children; // directories: node numbers, in table order
};

// A file opened for reading: its chain in the new FAT, looked up once.
class OMountFile {
public:
    std::int64_t SizeBytes = 0;

private:
    friend class TMountTree;
    std::unique_ptr<TChain> Chain;           // nullptr for a file without one
    std::vector<std::int64_t> RunFirstIndex; // cluster place of each run's first cluster
};

class TMountTree {
public:
    // The tree of D's recovery (collected or loaded), walked as the copy
    // walks it (WalkControl is reset here): each group entered once, the
    // volume label left out, dummy directories as the virtual drive has
    // them. nullptr without a file entry table. D must outlive the tree;
    // from here on D is used through the tree only, under its lock. The
    // walk polls the application's cancel: Canceled tells whether it was
    // cut short.
    static std::unique_ptr<TMountTree> Build(TDriveHandler& D);

    // The node at Path ("/" the root, "/Docs/a.txt"), or -1.
    std::int64_t Find(std::string_view Path) const;
    // The node named Name (one component) in the directory node Dir, or -1.
    std::int64_t Child(std::uint32_t Dir, std::string_view Name) const;
    const RMountNode& Node(std::uint32_t No) const { return Nodes[No]; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(Nodes.size()); }

    // The file node No ready for reads; nullptr for a directory or without
    // memory. Safe from any thread.
    std::unique_ptr<OMountFile> Open(std::uint32_t No);
    // The same, kept by the tree until Close: a file still open when the
    // mount ends (a reader that held it across the unmount gets no release)
    // goes with the tree. Safe from any thread.
    OMountFile* Open_Kept(std::uint32_t No);
    void Close(OMountFile* File);
    // Up to Count bytes of File at byte Offset into Out, read from the disk
    // through the drive handler's chain reader (unreadable sectors as the
    // copy gets them: zeros, logged). The bytes given: fewer at the end of
    // the file, 0 beyond it; -1 without memory. Safe from any thread: reads
    // of the disk take turns.
    std::int64_t Read(const OMountFile& File, std::int64_t Offset, std::size_t Count, Byte* Out);

    long Dirs = 0, Files = 0; // below the root
    bool Canceled = false;    // a cancel cut the walk short
    std::int64_t ClusterBytes() const { return ClusterSizeBytes; }
    std::int64_t VolumeClusters() const { return LastCluster > 1 ? LastCluster - 1 : 0; }

private:
    explicit TMountTree(TDriveHandler& D);
    // One level of the walk: Group's directory as Name in Parent (numbered
    // where Taken holds the name already), its entries below it. Nothing
    // is made when the walk refuses the group.
    void Build_Level(Longint Group, const std::string& Path, std::uint32_t Parent,
                     const std::string& Name, std::set<std::string>& Taken, bool Top);
    std::uint32_t Add_Node(RMountNode Node, std::uint32_t Parent, const std::string& Path);

    struct OPageFree {
        void operator()(Byte* P) const;
    };

    TDriveHandler& D;
    std::mutex DiskLock; // every use of D after the build, and Piece
    // The chain reader's buffer for large reads, had once: a mount reads a
    // file 128 kB at a time, and a buffer had and given back for each read
    // costs more than the read (nullptr: the reader has one for each call).
    std::unique_ptr<Byte[], OPageFree> Piece;
    std::int64_t ClusterSizeBytes = 0;
    Longint LastCluster = 0;
    time_t BuiltAt = 0;
    std::vector<RMountNode> Nodes; // 0 is the root
    std::mutex KeptLock;           // Kept
    std::unordered_map<OMountFile*, std::unique_ptr<OMountFile>> Kept;
    std::unordered_map<std::string, std::uint32_t> ByPath;
    std::unordered_map<std::string, std::uint32_t> ByParent; // Child_Key -> node
};
