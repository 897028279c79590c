#pragma once
// Directory continuations without a FAT: each later cluster of a directory
// (a cluster that reads as directory entries but begins no directory) is
// linked to its directory and its place in it from what the disk still
// holds, strongest evidence first:
//   P  a sub-directory listed in it names its parent in its own ".." entry;
//   L  it opens with the rest of a long name that another full cluster ends
//      with (sequence numbers and checksum go on);
//   A  allocation order: the data of its first file begins just after the
//      data of the last files of a full cluster before it;
//   N  it is the cluster right after a full one (a directory that grew while
//      nothing else was written).
// Clusters linked only to each other form one lost directory; a cluster
// with no evidence is left alone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nfs/TClusterClassification.h"
#include "recover/ODirClusterFacts.h"
#include "shared/Types.h"

// Where the linker reads the disk; the bytes stay valid until the next call.
class ODirClusterSource {
public:
    virtual ~ODirClusterSource() = default;
    // The whole cluster Cl.
    virtual const Byte* Cluster(Longint Cl) = 0;
    // The first sector of cluster Cl.
    virtual const Byte* First_Sector(Longint Cl) = 0;
};

struct RDirLinkSettings {
    Longint LastCluster = 0;
    Longint ClusterBytes = 0; // bytes per cluster
    Longint Entries = 0;      // 32-byte entries per cluster
    Longint Acceptance = 0;   // percent of invalid entries a directory cluster may hold
    // Told the share (0..100) of the clusters looked at, now and then, and
    // -1 at the end; may be empty.
    std::function<void(Integer)> Progress;
    // Asked now and then; true stops the linking with nothing linked. May be
    // empty.
    std::function<bool()> Stop;
};

// One directory and the continuations found for it, in their order.
struct RContPlacement {
    Longint Dir = 0;     // the directory's first cluster (2: the root)
    bool Lost = false;   // Dir is itself a continuation: a directory whose start is lost
    std::vector<Longint> Clusters;
    std::string How;     // one of P, L, A, N per cluster; for a lost head's successors only
};

struct RDirLinks {
    std::vector<RContPlacement> Placements;
    // Continuations left alone, and the files they list: the completion
    // must not give their clusters to others before they are read.
    std::vector<Longint> Unlinked;
    std::vector<OExtent> UnlinkedFiles;
};

// Links the unassigned continuations of CC (clDirCont without clAssigned)
// to the directories read so far (clDirStart with clAssigned, and the root
// at cluster 2). Reads each directory cluster once, and the first sector of
// the sub-directories the continuations list. Log gets one line per link.
RDirLinks Link_Dir_Continuations(ODirClusterSource& Source, TClusterClassification& CC,
                                 const RDirLinkSettings& Settings,
                                 const std::function<void(const std::string&)>& Log);

// True when no more than Acceptance percent of the N entries at Bytes are
// invalid: the test a cluster passes to be read as a directory.
bool Dir_Cluster_Accepted(const Byte* Bytes, Longint N, Longint Acceptance);

// --- The rules, each on the facts of the clusters ---

// A proposed link: the cluster of node To follows the cluster of node From
// in one directory. Lower Score is better within one rule.
struct RLinkProposal {
    std::int64_t Score = 0;
    std::uint32_t From = 0; // node indexes
    std::uint32_t To = 0;
    Byte Strength = 0; // 0 strongest
    char How = '?';
};

// P: the directory (its first cluster; 2 the root) that the sub-directories
// listed in Facts name as their parent, 0 when none does or they disagree.
Longint Parent_By_DotDot(const ODirClusterFacts& Facts, ODirClusterSource& Source,
                         TClusterClassification& CC, Longint LastCluster);

// L: pairs of a full cluster ending in an unfinished long name and a
// continuation (IsCont) opening with its rest; the two best for each
// continuation.
void Propose_Long_Name_Links(const std::vector<ODirClusterFacts>& Nodes,
                             const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out);

// N: each continuation right after a full cluster.
void Propose_Adjacent_Links(const std::vector<ODirClusterFacts>& Nodes,
                            const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out);

// A: for each continuation with files, the few full clusters before it
// whose files' data ends nearest below its first file's; Score is the gap.
void Propose_Allocation_Links(const std::vector<ODirClusterFacts>& Nodes,
                              const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out);
