#pragma once
// What one directory cluster tells about its place in its directory, read
// once from its bytes: whether it can have a successor, a long name cut off
// at either end, where its files' data lies and which sub-directories it
// lists. The rules that link directory continuations without a FAT work on
// these facts only.

#include <cstdint>
#include <vector>

#include "shared/Types.h"

// A live file's clusters as contiguity would give them: Start up to End.
struct OExtent {
    Longint Start = 0;
    Longint End = 0;
};

struct ODirClusterFacts {
    Longint Cl = 0;
    // No end-of-directory slot (a first byte of 0): only such a cluster can
    // be followed by another of the same directory.
    bool Full = false;
    // A long name whose last slots end the cluster: its checksum and the
    // ordinal (1..20) of the last fragment here; the name goes on in the next
    // cluster with ordinal TailOrdinal - 1, or with the short entry when it
    // is 1. -1: the cluster ends otherwise.
    int TailChecksum = -1;
    int TailOrdinal = 0;
    // How the cluster opens: with a fragment of a name begun before (its
    // checksum and ordinal, without the first-fragment bit), or with a live
    // short entry (HeadOrdinal 0, HeadChecksum the checksum of its name).
    // -1: neither.
    int HeadChecksum = -1;
    int HeadOrdinal = 0;
    // The lowest start cluster of a live entry here, and the highest cluster
    // the live files here reach by contiguity; 0 when there is none.
    Longint FirstStart = 0;
    Longint LastEnd = 0;
    // Start clusters of the live sub-directories listed here, and of the
    // deleted ones (whose clusters may still name their parent).
    std::vector<Longint> SubDirs;
    std::vector<Longint> DeletedSubDirs;
    // The live files' extents by contiguity (empty files have none).
    std::vector<OExtent> Extents;
    // Live short entries with a start cluster.
    Longint LiveEntries = 0;
};

// The facts of the directory cluster Cl whose Entries entries of 32 bytes
// are at Bytes; ClusterBytes and LastCluster judge the entries' starts and
// lengths (starts outside 2..LastCluster are not counted).
ODirClusterFacts Read_Dir_Cluster_Facts(Longint Cl, const Byte* Bytes, Longint Entries,
                                        Longint ClusterBytes, Longint LastCluster);

// The checksum every fragment of a long name carries of its short entry's 11
// name bytes.
Byte Short_Name_Checksum(const Byte* Entry);

// Clusters of ClusterBytes a file of Length bytes needs; an empty file still
// has its start.
Longint Blocks_Of_Length(std::int64_t Length, Longint ClusterBytes);
