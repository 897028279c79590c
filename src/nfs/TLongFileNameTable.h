#pragma once
// The long file names of the recovered files, keyed by start cluster: an
// index stream with one 32-bit offset per cluster 0..LastCluster (-1 for no
// name) into a name stream where the names lie back to back, each a length
// byte and its characters. Names are code page 850 text (the converter that
// makes them lives with the drive handler). Stored as a registered object of
// type 1104.

#include <cstdint>
#include <memory>
#include <string>

#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/objects/TStream.h"
#include "tv/objects/TStreamable.h"

// Bytes the name stream asks of the swap storage; it grows beyond them.
constexpr Longint LFN_NAME_STREAM_SIZE = 10000;
// No name for the cluster.
constexpr Longint LFN_NONE = -1;
// Bytes of NextFree and LastCluster in front of the stream form.
constexpr int LFN_HEAD_SIZE = 8;

class TLongFileNameTable : public TStreamable {
public:
    // A table for the clusters 0 to ALastCluster without names: the index
    // filled with -1, NextFree 0. Both swap streams are checked ("LFN_CL
    // stream", "LFN stream"); without them the program ends. nullptr for an
    // ALastCluster outside 0..FAT_MAX_LAST_CLUSTER.
    static std::unique_ptr<TLongFileNameTable> Init(Longint ALastCluster);
    // Disposes of both streams.
    ~TLongFileNameTable() override;
    TLongFileNameTable(const TLongFileNameTable&) = delete;
    TLongFileNameTable& operator=(const TLongFileNameTable&) = delete;

    // The stream form: NextFree (4), LastCluster (4), the index
    // (4 x (LastCluster + 1) bytes), the first NextFree bytes of the name
    // stream. Logs "Loading long file name table...". nullptr with S in error
    // when LastCluster or NextFree is out of range or S does not hold the
    // bytes they announce, or has given its MaxStreamTables tables; nothing
    // is allocated before that is known.
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otLongFileNameTable; }
    // Logs "Storing long file name table..." and writes the stream form; a
    // failing swap stream leaves its error in S.
    void Store(TStream& S) const override;
    // Registers Load under 1104.
    static void Register();

    // Stores St (cut to 255 characters) as the name of cluster Cl and answers
    // true. Refused with a warning line, the table unchanged: Cl outside
    // 0..LastCluster, a cluster that has a name already (the first name
    // wins), or a name stream that cannot take the name (the index is then
    // left as it was). A failing index stream ends the program.
    bool Add_LFN(Longint Cl, const std::string& St);
    // The name of cluster Cl, "" when it has none or Cl is outside
    // 0..LastCluster. An offset at or beyond NextFree gives "" with a warning
    // line; a name that would reach beyond NextFree is cut there, with a
    // warning line. A failing stream ends the program.
    std::string Get_LFN(Longint Cl);

    Longint NextFree = 0;               // bytes used in LfnStream: offset of the next name
    Longint LastCluster = 0;            // highest cluster number that can carry a name
    // The index, 4 bytes per cluster, each offset kept inverted (bit by bit)
    // so that a new index of no names is all zeros, which a memory stream
    // has without writing them; the stream form keeps them as they are.
    // Owned.
    std::unique_ptr<TStream> ClStream;
    std::unique_ptr<TStream> LfnStream; // the names; owned

private:
    TLongFileNameTable() = default;
    // Both checked swap streams (the program ends without them).
    void Make_Streams();
    std::int64_t Index_Bytes() const { return 4 * (std::int64_t{LastCluster} + 1); }
};
