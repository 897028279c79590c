// A sub-directory's ".." entry names the first cluster of the directory that
// lists it (0 for the root): the strongest evidence of where a directory
// cluster belongs.

#include "nfs/TVerzEintrag.h"
#include "recover/TDirContinuations.h"
#include "shared/DrDef.h"

namespace {
// Enough sub-directories to agree on; a cluster may list hundreds.
constexpr std::size_t PARENT_PROBES_MAX = 4;
constexpr Longint ROOT_CLUSTER = 2;
} // namespace

namespace {

// The parent the sub-directories Subs agree on; 0 when none or they disagree.
Longint Parent_Of(const std::vector<Longint>& Subs, ODirClusterSource& Source,
                  TClusterClassification& CC, Longint LastCluster) {
    Longint parent = 0;
    std::size_t probed = 0;
    for (Longint sub : Subs) {
        if (probed == PARENT_PROBES_MAX)
            break;
        // Only a cluster that begins a directory of its own ("." naming
        // itself) speaks for its parent.
        if (sub < 3 || sub > LastCluster || !CC.IsClassified(sub, clDirStart))
            continue;
        const Byte* b = Source.First_Sector(sub);
        const OVerzView dot(b);
        const OVerzView dotDot(b + VERZ_ENTRY_SIZE);
        if (!dot.Dot() || dot.GetStart() != sub || !dotDot.DotDot())
            continue;
        Longint p = dotDot.GetStart();
        if (p == 0)
            p = ROOT_CLUSTER;
        if (p < 2 || p > LastCluster || p == sub)
            return 0;
        if (parent != 0 && p != parent)
            return 0; // they disagree: no verdict
        parent = p;
        ++probed;
    }
    return parent;
}

} // namespace

Longint Parent_By_DotDot(const ODirClusterFacts& Facts, ODirClusterSource& Source,
                         TClusterClassification& CC, Longint LastCluster) {
    // A deleted sub-directory's clusters keep their "." and ".." until they
    // are used again: asked only when no live one answers.
    const Longint live = Parent_Of(Facts.SubDirs, Source, CC, LastCluster);
    return live != 0 ? live : Parent_Of(Facts.DeletedSubDirs, Source, CC, LastCluster);
}
