#pragma once
// One class byte per cluster of the examined volume: each bit is one finding
// about the cluster (directory start, signature, what the damaged FAT says,
// assigned to a file). The bytes live in a swap stream and are read and
// written through one cached segment, so a walk in ascending cluster order
// costs one stream read (and at most one write) per segment.

#include <cstdint>
#include <memory>

#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/objects/TStream.h"
#include "tv/objects/TStreamable.h"

constexpr Word CC_BUF_SIZE = 8192; // bytes of the cached segment in every table

class TClusterClassification : public TStreamable {
public:
    // An all-zero table for the clusters 0 to ALastCluster with a cached
    // segment of ABufSize bytes (0 counts as CC_BUF_SIZE). Without memory for
    // the segment or without a swap stream the program ends (GetMemCheck,
    // StreamCheck); a failing stream while it is cleared ends it too.
    explicit TClusterClassification(Longint ALastCluster, Word ABufSize = CC_BUF_SIZE);
    // Releases the segment and the stream; a dirty segment is not written back.
    ~TClusterClassification() override;
    TClusterClassification(const TClusterClassification&) = delete;
    TClusterClassification& operator=(const TClusterClassification&) = delete;

    // The stream form: LastCluster (4 bytes), then LastCluster + 1 class
    // bytes, cluster 0 first. Load answers nullptr (S in error) when S cannot
    // hold what its count announces or has given its MaxStreamTables tables;
    // the table gets an 8192-byte segment.
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otClusterClassification; }
    // Flushes the cached segment first.
    void Store(TStream& S) const override;
    // Registers Load under 1103.
    static void Register();

    // Writes a dirty segment back (always BufSize bytes, so the stream may
    // grow past LastCluster + 1). A failing write ends the program.
    void Flush() const;
    // Makes segment BufSeg the cached one, writing a dirty one back first; a
    // segment beyond the end of the stream reads as zeros. A failing read
    // ends the program.
    void Load_Buf_Seg(Longint BufSeg);
    // The class byte of cluster Cl (inside the stream) in the buffer, its
    // segment loaded; SegEnd the last cluster up to Last the buffer holds.
    Byte* Segment_At(std::int64_t Cl, std::int64_t Last, std::int64_t& SegEnd);

    // The class byte of Cl; 0 and a warning line for a cluster outside the
    // stream (below 0 or not below its size).
    Byte GetClass(Longint Cl) {
        if (const Byte* b = Cached(Cl))
            return *b;
        return Get_Uncached(Cl);
    }
    // Replaces the class byte of Cl; a cluster outside the stream only gets
    // a warning line.
    void SetClass(Longint Cl, Byte b) {
        if (Byte* at = Cached(Cl)) {
            *at = b;
            BufferDirty = true;
            return;
        }
        Set_Uncached(Cl, b);
    }
    // True when every bit of b is set for Cl.
    bool IsClassified(Longint Cl, Byte b) { return (GetClass(Cl) & b) == b; }
    // Sets (bo) or clears (not bo) the bits of b for Cl.
    void Classify(Longint Cl, Byte b, bool bo) {
        // One look into the segment serves both the read and the write.
        if (Byte* at = Cached(Cl)) {
            *at = bo ? static_cast<Byte>(*at | b) : static_cast<Byte>(*at & ~b);
            BufferDirty = true;
            return;
        }
        Byte c = GetClass(Cl);
        SetClass(Cl, bo ? static_cast<Byte>(c | b) : static_cast<Byte>(c & ~b));
    }
    // SetClass(First + i, Classes[i]) for i from 0 to Count - 1, a segment
    // at a time.
    void Set_Classes(Longint First, Longint Count, const Byte* Classes);
    // Classify(Cl, b, true) for every Cl from First to Last, a segment at a
    // time.
    void Classify_Range(Longint First, Longint Last, Byte b);
    // The first cluster from First to Last whose class has every bit of Want
    // and none of Without, read a segment at a time; Last + 1 when none has.
    // Classes are read as GetClass reads them (a cluster outside the stream
    // gets its warning line and counts as 0).
    std::int64_t Find_Class(Longint First, Longint Last, Byte Want, Byte Without);
    // Logs how many clusters from 2 to LastCluster carry each class, with
    // progress broadcasts.
    void Print();

    // Owned swap stream: the class byte of cluster n at byte n. Read by
    // Store; only the table writes it.
    std::unique_ptr<TStream> Stream;
    // Highest cluster number; bytes 0 to LastCluster are meaningful.
    Longint LastCluster = 0;
    // The cached segment, BufSize bytes; owned.
    std::unique_ptr<Byte[]> Buffer;
    // Segment size in bytes.
    Word BufSize = CC_BUF_SIZE;
    // Segment in Buffer (bytes CurBufSeg x BufSize onwards); -1 for none.
    Longint CurBufSeg = -1;
    // Buffer holds changes not yet in Stream.
    mutable bool BufferDirty = false;

private:
    TClusterClassification(Longint ALastCluster, Word ABufSize, bool ZeroFill);
    // The place of Cl in the cached segment; nullptr when Cl lies outside it
    // or outside the stream. The walks stay in one segment for BufSize
    // clusters, and this spares them the division that finds the segment.
    Byte* Cached(Longint Cl) const {
        const auto at =
            static_cast<std::uint64_t>(std::int64_t{Cl} - std::int64_t{CurBufSeg} * BufSize);
        return at < BufSize && Cl >= 0 && Cl < StreamSize ? Buffer.get() + at : nullptr;
    }
    // GetClass and SetClass for a cluster that Cached does not find.
    Byte Get_Uncached(Longint Cl);
    void Set_Uncached(Longint Cl, Byte b);
    Byte Get_Outside(Longint Cl);
    void Set_Outside(Longint Cl);
    // The error box for a failing stream, then the end of the program.
    [[noreturn]] void Stream_Failed(const char* Prefix, Longint Segment) const;
    // LastCluster + 1, the bytes that the stream form holds.
    std::int64_t Table_Bytes() const;

    // The stream's size, kept here because only the table writes the stream
    // and GetClass must not ask the stream on every call.
    mutable std::int64_t StreamSize = 0;
};
