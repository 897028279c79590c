#include "recover/ODirClusterFacts.h"

#include "nfs/TVerzEintrag.h"

namespace {

constexpr Byte END_OF_DIRECTORY = 0x00;
constexpr Byte DELETED_MARK = 0xE5;
constexpr Byte FIRST_FRAGMENT_BIT = 0x40;
constexpr Byte ORDINAL_MASK = 0x3F;
constexpr int LFN_CHECKSUM_AT = 13;

bool Live_Fragment(const OVerzView& E) {
    return E.Raw()[0] != DELETED_MARK && E.LFN_Fragment_Well_Formed();
}

} // namespace

Byte Short_Name_Checksum(const Byte* Entry) {
    Byte sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<Byte>(((sum & 1) << 7) + (sum >> 1) + Entry[i]);
    return sum;
}

Longint Blocks_Of_Length(std::int64_t Length, Longint ClusterBytes) {
    if (Length <= 0 || ClusterBytes <= 0)
        return 1;
    return static_cast<Longint>((Length - 1) / ClusterBytes + 1);
}

ODirClusterFacts Read_Dir_Cluster_Facts(Longint Cl, const Byte* Bytes, Longint Entries,
                                        Longint ClusterBytes, Longint LastCluster) {
    ODirClusterFacts f;
    f.Cl = Cl;
    f.Full = true;
    auto at = [Bytes](Longint k) { return OVerzView(Bytes + k * VERZ_ENTRY_SIZE); };
    if (Entries <= 0)
        return f;

    const OVerzView first = at(0);
    if (Live_Fragment(first)) {
        if ((first.Raw()[0] & FIRST_FRAGMENT_BIT) == 0) {
            f.HeadChecksum = first.Raw()[LFN_CHECKSUM_AT];
            f.HeadOrdinal = first.Raw()[0] & ORDINAL_MASK;
        }
    } else if (first.Raw()[0] != END_OF_DIRECTORY && !first.Deleted() && first.Qualified() &&
               !first.Dot() && !first.DotDot()) {
        f.HeadChecksum = Short_Name_Checksum(first.Raw());
        f.HeadOrdinal = 0;
    }

    for (Longint k = 0; k < Entries; ++k) {
        const OVerzView e = at(k);
        if (e.Raw()[0] == END_OF_DIRECTORY) {
            f.Full = false;
            break;
        }
        if (e.Is_LFN_Fragment() || e.Dot() || e.DotDot())
            continue;
        if (e.Deleted()) {
            if (e.IsDir() && (e.Attr() & faVolumeID) == 0 && e.GetStart() >= 2 &&
                e.GetStart() <= LastCluster)
                f.DeletedSubDirs.push_back(e.GetStart());
            continue;
        }
        if (!e.Qualified())
            continue;
        if ((e.Attr() & faVolumeID) != 0)
            continue;
        const Longint start = e.GetStart();
        if (start < 2 || start > LastCluster)
            continue;
        ++f.LiveEntries;
        if (f.FirstStart == 0 || start < f.FirstStart)
            f.FirstStart = start;
        const Longint blocks = e.IsDir() ? 1 : Blocks_Of_Length(e.GetLength(), ClusterBytes);
        const std::int64_t end = std::int64_t{start} + blocks - 1;
        const Longint last = end > LastCluster ? LastCluster : static_cast<Longint>(end);
        if (last > f.LastEnd)
            f.LastEnd = last;
        if (e.IsDir())
            f.SubDirs.push_back(start);
        else if (e.GetLength() > 0)
            f.Extents.push_back({start, last});
    }

    // A name cut off at the end: the trailing fragments of one checksum, the
    // last slot being the one that the next cluster continues.
    if (f.Full) {
        const OVerzView last = at(Entries - 1);
        if (Live_Fragment(last)) {
            f.TailChecksum = last.Raw()[LFN_CHECKSUM_AT];
            f.TailOrdinal = last.Raw()[0] & ORDINAL_MASK;
            // A name's ordinals fall by one slot by slot; anything else here
            // is no name of one piece.
            int want = f.TailOrdinal + 1;
            for (Longint k = Entries - 2; k >= 0; --k, ++want) {
                const OVerzView e = at(k);
                if (!Live_Fragment(e) || e.Raw()[LFN_CHECKSUM_AT] != f.TailChecksum)
                    break;
                if ((e.Raw()[0] & ORDINAL_MASK) != want) {
                    f.TailChecksum = -1;
                    break;
                }
                if ((e.Raw()[0] & FIRST_FRAGMENT_BIT) != 0)
                    break;
            }
            if (f.TailOrdinal <= 0)
                f.TailChecksum = -1;
        }
    }
    return f;
}
