#pragma once
// The new file system a recovery builds: the new FAT, the directory tree,
// the job list, the long-file-name table, the cluster classification and the
// file entry table, with the geometry they were made for. Besides making its
// parts it files accepted entries, marks scattered file starts, builds the
// directory tree and writes the body of the long-name batch. Stored as a
// registered object of type 1105 (the job list is not stored).

#include <memory>
#include <string>

#include "nfs/OWalkControl.h"
#include "nfs/TClusterClassification.h"
#include "nfs/TDir.h"
#include "nfs/TFat.h"
#include "nfs/TFileEntryTable.h"
#include "nfs/TJobStore.h"
#include "nfs/TLongFileNameTable.h"
#include "nfs/TVerzEintrag.h"
#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/objects/TStream.h"
#include "tv/objects/TStreamable.h"

// Segment size of the cluster classification the file system makes.
constexpr Word NFS_CC_SEGMENT = 8192;
// Free heap (bytes) below which the tree walk adds no further directory.
constexpr Longint NFS_TREE_MIN_HEAP = 100000;
// Places of the reserved GetFileStatus array.
constexpr int NFS_FILE_STATUS_PLACES = 21;

class TFileSystem : public TStreamable {
public:
    // A file system for a volume of AClusterSize sectors per cluster and the
    // highest cluster ALastCluster; all parts nil.
    TFileSystem(Word AClusterSize, Longint ALastCluster);
    // Disposes of Fat, Files, CC, Jobs, FET and LFN, in this order.
    ~TFileSystem() override;
    TFileSystem(const TFileSystem&) = delete;
    TFileSystem& operator=(const TFileSystem&) = delete;

    // The stream form: ClusterSize (2), LastCluster (4), then Fat (1106),
    // Files (1100), CC (1103), FET (1200) and LFN (1104) as registered
    // objects (type 0 for a missing part). Logs "Loading new file
    // system..."; the loaded file system gets a new, empty job list. nullptr
    // with S in error when a part fails to load, is of another type, or was
    // made for another last cluster, and when none of Fat, CC and LFN is
    // there to vouch for the last cluster the job list is made for.
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otFileSystem; }
    // Logs "Storing new file system..." and writes the stream form.
    void Store(TStream& S) const override;
    // Registers Load under 1105.
    static void Register();

    // Each replaces its part with a new, empty one for this volume: the new
    // FAT (LastCluster), the classification (LastCluster, 8192-byte
    // segments), the job list (LastCluster + 1 clusters), the file entry
    // table, the long-name table (LastCluster). A missing swap stream ends
    // the program; a LastCluster no table can have leaves Fat or LFN nil,
    // with an error line.
    void Create_Fat();
    void Create_CC();
    void Create_Jobs();
    void Create_FET();
    void Create_LFN();

    // Files an entry accepted by directory evaluation under the group
    // RelatedDirCluster: into the by-ID half of the file entry table (the
    // caller keeps Entry, whose Group is set), and its start cluster into
    // the new FAT as a closed end when the length fits one cluster, else an
    // open one. False, with nothing changed, when a file's start cluster is
    // taken already (a directory is filed anyway) or Fat or FET is nil. "."
    // and ".." entries answer true and are not filed.
    bool Add_File(TVerzEintrag& Entry, Longint RelatedDirCluster);

    // Marks the start cluster of every filed entry that is neither a
    // directory nor a volume label clScatteredDirFileStart, with progress
    // broadcasts. Nothing without CC or FET.
    void Classify_Scattered_File_Starts();

    // One level of the directory-tree walk over Group (the walk runs under
    // WalkControl, which the caller resets first): every
    // directory of the group becomes a node, appended to Tree (or Tree
    // itself while Tree is nil; Tree then owns it), and the walk continues
    // below it; files are logged. Top level: Create_Dir_Tree(-1, "", Files).
    // ToPath is cut to 79 characters (it only shows in the log). Nothing
    // without FET.
    void Create_Dir_Tree(Longint Group, const std::string& ToPath, std::unique_ptr<TDir>& Tree);

    // One level of the long-name batch walk over Group (WalkControl reset by
    // the caller): writes one "ren" line (CR LF) to Longbat for every file
    // with length > 0 and every directory below Group that has a long name,
    // the contents of a directory before the directory itself. Names are
    // made harmless for the command interpreter (LfnBatch.h); an entry whose
    // short path cannot be quoted safely gets a warning line instead. ToPath
    // is kept whole. Top level: Create_LFN_Batch(Longbat, -1, "\").
    // Nothing without FET or LFN.
    void Create_LFN_Batch(TStream& Longbat, Longint Group, const std::string& ToPath);

    std::unique_ptr<TFat> Fat;       // the new FAT; nil until Create_Fat
    std::unique_ptr<TDir> Files;     // root of the directory tree; nil until Create_Dir_Tree
    std::unique_ptr<TJobStore> Jobs; // the job list; nil until Create_Jobs
    std::unique_ptr<TClusterClassification> CC;         // the cluster classification
    std::unique_ptr<TFileEntryTable> FET;               // the file entry table
    std::unique_ptr<TLongFileNameTable> LFN;            // the long-file-name table
    Word ClusterSize = 0;                               // sectors of 512 bytes per cluster
    Longint LastCluster = 0;                            // highest cluster number of the volume
    Integer GetFileStatus[NFS_FILE_STATUS_PLACES] = {}; // reserved: nothing reads or writes it

private:
    // One level of the tree walk. Owner is where a node goes while Tree is
    // nil (the top level only).
    void Dir_Tree_Level(Longint Group, const std::string& ToPath, TDir* Tree,
                        std::unique_ptr<TDir>* Owner);
    // One level of a walk over the groups under WalkControl: enters Group
    // (logging with Verb), visits its entries in table order while the walk
    // works, then After, and leaves.
    template <class FVisit, class FAfter>
    void Walk_Level(Longint Group, const std::string& ToPath, const char* Verb, FVisit&& Visit,
                    FAfter&& After);
    // One ren line for FE, whose short path is ToPath + its full name.
    void Batch_Entry(TStream& Longbat, const TVerzEintrag& FE, const std::string& ToPath);
};
