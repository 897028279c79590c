#include "nfs/TClusterClassification.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "nfs/TableHalt.h"
#include "shared/TAppInterface.h"
#include "storage/StreamCheck.h"
#include "storage/SwapStream.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t COPY_CHUNK = 8192; // bytes moved per stream call in Init, Load, Store

void Log(const std::string& Msg) {
    if (Anwendung != nullptr)
        Anwendung->Notify(Msg);
}

} // namespace

TClusterClassification::TClusterClassification(Longint ALastCluster, Word ABufSize)
    : TClusterClassification(ALastCluster, ABufSize, true) {}

// A segment size of 0 would make every cluster access divide by zero; such a
// table gets the usual segment.
TClusterClassification::TClusterClassification(Longint ALastCluster, Word ABufSize, bool ZeroFill)
    : LastCluster(ALastCluster), BufSize(ABufSize == 0 ? CC_BUF_SIZE : ABufSize) {
    Buffer.reset(new (std::nothrow) Byte[BufSize]);
    GetMemCheck(Buffer.get(), "initializing Cluster classification", true);
    const std::int64_t bytes = Table_Bytes();
    const Longint size = static_cast<Longint>(std::min<std::int64_t>(bytes, MAX_LONGINT));
    Stream = Get_Swap_Stream(size, size);
    StreamCheck(Stream.get(), "Cluster stream");
    Stream->Seek(0);
    if (ZeroFill) {
        // The loader overwrites every byte at once, so only a new table pays
        // for the zeros. Segment by segment, so that a failure names its
        // segment.
        for (std::int64_t pos = 0; pos < bytes; pos += BufSize) {
            Stream->WriteZeros(std::min<std::int64_t>(BufSize, bytes - pos));
            if (Stream->Status != stOk)
                Stream_Failed("ERROR: writing to Cluster stream '",
                              static_cast<Longint>(pos / BufSize));
        }
        StreamSize = Stream->GetSize();
    }
}

TClusterClassification::~TClusterClassification() = default;

std::int64_t TClusterClassification::Table_Bytes() const {
    return std::max<std::int64_t>(std::int64_t{LastCluster} + 1, 0);
}

std::unique_ptr<TStreamable> TClusterClassification::Load(TStream& S) {
    Log("Loading cluster classification...");
    Longint last = S.ReadLongint();
    // The count decides the size of the swap stream: it must be backed by
    // bytes that S really holds.
    if (S.Status != stOk || last < -1 || !S.CanHold(std::int64_t{last} + 1) || !S.TakeTable()) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    std::unique_ptr<TClusterClassification> cc(
        new (std::nothrow) TClusterClassification(last, CC_BUF_SIZE, false));
    if (!cc) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    const std::int64_t bytes = cc->Table_Bytes();
    Byte chunk[COPY_CHUNK];
    for (std::int64_t pos = 0; pos < bytes; pos += static_cast<std::int64_t>(COPY_CHUNK)) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(COPY_CHUNK, bytes - pos));
        S.Read(chunk, n);
        if (S.Status != stOk)
            return nullptr;
        cc->Stream->Write(chunk, n);
        if (cc->Stream->Status != stOk)
            cc->Stream_Failed("ERROR: writing to Cluster stream '",
                              static_cast<Longint>(pos / cc->BufSize));
    }
    cc->StreamSize = cc->Stream->GetSize();
    return cc;
}

void TClusterClassification::Store(TStream& S) const {
    Log("Storing cluster classification...");
    Flush();
    S.WriteLongint(LastCluster);
    const std::int64_t bytes = Table_Bytes();
    Stream->Seek(0);
    Byte chunk[COPY_CHUNK];
    for (std::int64_t pos = 0; pos < bytes && S.Status == stOk;
         pos += static_cast<std::int64_t>(COPY_CHUNK)) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(COPY_CHUNK, bytes - pos));
        Stream->Read(chunk, n);
        if (Stream->Status != stOk)
            Stream_Failed("***ERROR: reading from Cluster stream '",
                          static_cast<Longint>(pos / BufSize));
        S.Write(chunk, n);
    }
}

void TClusterClassification::Register() {
    RegisterType(otClusterClassification, &TClusterClassification::Load);
}

void TClusterClassification::Flush() const {
    if (!BufferDirty)
        return;
    Stream->Seek(std::int64_t{BufSize} * CurBufSeg);
    if (Stream->Status == stOk)
        Stream->Write(Buffer.get(), BufSize);
    if (Stream->Status != stOk)
        Stream_Failed("ERROR: writing to Cluster stream '", CurBufSeg);
    StreamSize = Stream->GetSize();
    BufferDirty = false;
}

void TClusterClassification::Load_Buf_Seg(Longint BufSeg) {
    if (BufSeg == CurBufSeg)
        return;
    Flush();
    const std::int64_t pos = std::int64_t{BufSize} * BufSeg;
    // Only the part beyond the stream's end reads as zeros; a failing read
    // ends the program before the segment is used.
    std::int64_t n = 0;
    Stream->Seek(pos);
    if (Stream->Status == stOk) {
        n = std::clamp<std::int64_t>(Stream->GetSize() - pos, 0, BufSize);
        if (n > 0)
            Stream->Read(Buffer.get(), static_cast<std::size_t>(n));
    }
    if (Stream->Status != stOk)
        Stream_Failed("***ERROR: reading from Cluster stream '", BufSeg);
    std::memset(Buffer.get() + n, 0, static_cast<std::size_t>(BufSize - n));
    CurBufSeg = BufSeg;
}

void TClusterClassification::Stream_Failed(const char* Prefix, Longint Segment) const {
    std::string msg = Prefix + Get_Stream_Name(Stream.get()) +
                      "' failed: " + std::to_string(Stream->Status) + "," +
                      std::to_string(Stream->ErrorInfo) + ", ClusterSegment=" + l2s(Segment);
    if (Anwendung != nullptr)
        Anwendung->Confirm(msg, mfError | mfCancelButton);
    Table_Halt();
}

Byte TClusterClassification::Get_Uncached(Longint Cl) {
    if (Cl < 0 || Cl >= StreamSize)
        return Get_Outside(Cl);
    Load_Buf_Seg(Cl / BufSize);
    return Buffer[static_cast<std::size_t>(Cl % BufSize)];
}

void TClusterClassification::Set_Uncached(Longint Cl, Byte b) {
    if (Cl < 0 || Cl >= StreamSize) {
        Set_Outside(Cl);
        return;
    }
    Load_Buf_Seg(Cl / BufSize);
    Buffer[static_cast<std::size_t>(Cl % BufSize)] = b;
    BufferDirty = true;
}

Byte TClusterClassification::Get_Outside(Longint Cl) {
    Log("***WARNING: ClusterClass.GetClass() with Cl=" + l2s(Cl));
    return 0;
}

void TClusterClassification::Set_Outside(Longint Cl) {
    Log("***WARNING: ClusterClass.SetClass() with Cl=" + l2s(Cl));
}

Byte* TClusterClassification::Segment_At(std::int64_t Cl, std::int64_t Last, std::int64_t& SegEnd) {
    const Longint seg = static_cast<Longint>(Cl / BufSize);
    Load_Buf_Seg(seg);
    SegEnd = std::min<std::int64_t>({std::int64_t{seg + 1} * BufSize - 1, Last, StreamSize - 1});
    return Buffer.get() + static_cast<std::size_t>(Cl % BufSize);
}

void TClusterClassification::Set_Classes(Longint First, Longint Count, const Byte* Classes) {
    const std::int64_t last = std::int64_t{First} + Count - 1;
    for (std::int64_t cl = First; cl <= last;) {
        if (cl < 0 || cl >= StreamSize) {
            SetClass(static_cast<Longint>(cl), Classes[cl - First]);
            ++cl;
            continue;
        }
        std::int64_t segEnd = 0;
        Byte* at = Segment_At(cl, last, segEnd);
        std::memcpy(at, Classes + (cl - First), static_cast<std::size_t>(segEnd - cl + 1));
        BufferDirty = true;
        cl = segEnd + 1;
    }
}

void TClusterClassification::Classify_Range(Longint First, Longint Last, Byte b) {
    for (std::int64_t cl = First; cl <= Last;) {
        if (cl < 0 || cl >= StreamSize) {
            Classify(static_cast<Longint>(cl), b, true);
            ++cl;
            continue;
        }
        std::int64_t segEnd = 0;
        Byte* at = Segment_At(cl, Last, segEnd);
        for (; cl <= segEnd; ++cl)
            *at++ |= b;
        BufferDirty = true;
    }
}

std::int64_t TClusterClassification::Find_Class(Longint First, Longint Last, Byte Want,
                                                Byte Without) {
    auto fits = [Want, Without](Byte c) { return (c & Want) == Want && (c & Without) == 0; };
    for (std::int64_t cl = First; cl <= Last;) {
        if (cl < 0 || cl >= StreamSize) {
            if (fits(GetClass(static_cast<Longint>(cl))))
                return cl;
            ++cl;
            continue;
        }
        std::int64_t segEnd = 0;
        const Byte* at = Segment_At(cl, Last, segEnd);
        // Eight classes at once are passed over when none of them has every
        // bit of Want: the bytes of (w & want) ^ want are all nonzero then.
        constexpr std::uint64_t ONES = 0x0101010101010101ull;
        const std::uint64_t want = ONES * Want;
        for (; cl + 7 <= segEnd; cl += 8, at += 8) {
            std::uint64_t w;
            std::memcpy(&w, at, sizeof w);
            const std::uint64_t v = (w & want) ^ want;
            if (((v - ONES) & ~v & (ONES << 7)) == 0)
                continue;
            for (int k = 0; k < 8; ++k)
                if (fits(at[k]))
                    return cl + k;
        }
        for (; cl <= segEnd; ++cl)
            if (fits(*at++))
                return cl;
    }
    return std::int64_t{Last} + 1;
}

void TClusterClassification::Print() {
    static constexpr const char* Labels[8] = {
        "    Sub dir starts:           ", "    Sub dir conts:            ",
        "    Signature file starts:    ", "    Fat ends:                 ",
        "    Fat starts:               ", "    Fat conts:                ",
        "    Scattered dir file starts:", "    Assigned:                 ",
    };
    // One count per class byte value, segment by segment; the bits are added
    // up from the 256 values at the end. The statistics run after every
    // stage over millions of clusters.
    if (Anwendung == nullptr)
        return;
    if (!Anwendung->Keeps_Lines()) {
        // Nothing keeps the counts: only the progress of the walk is told.
        const std::int64_t end = std::min<std::int64_t>(LastCluster, StreamSize - 1);
        for (std::int64_t n = 1000; n <= end; n += 1000)
            Anwendung->Broadcast_Value(cmChangeRecoveryProgress,
                                       Percentage(2, LastCluster, static_cast<Longint>(n)));
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, -1);
        return;
    }
    std::int64_t histogram[256] = {};
    Longint nextProgress = 1000;
    for (Longint cl = 2; cl <= LastCluster;) {
        if (cl >= StreamSize) {
            ++histogram[GetClass(cl)];
            if (cl == MAX_LONGINT)
                break;
            ++cl;
            continue;
        }
        Longint seg = cl / BufSize;
        if (seg != CurBufSeg)
            Load_Buf_Seg(seg);
        Longint segEnd = std::min<std::int64_t>(
            {std::int64_t{seg + 1} * BufSize - 1, LastCluster, StreamSize - 1});
        const Byte* b = Buffer.get() + static_cast<std::size_t>(cl % BufSize);
        // Most clusters lie among others of their class (none at all, or a
        // file's): eight of them at once are counted when their word holds
        // one class only.
        std::int64_t c = cl;
        for (; c + 7 <= segEnd; c += 8, b += 8) {
            std::uint64_t w;
            std::memcpy(&w, b, sizeof w);
            if (w == 0x0101010101010101ull * b[0]) {
                histogram[b[0]] += 8;
                continue;
            }
            for (int k = 0; k < 8; ++k)
                ++histogram[b[k]];
        }
        for (; c <= segEnd; ++c)
            ++histogram[*b++];
        while (nextProgress <= segEnd) {
            if (Anwendung != nullptr)
                Anwendung->Broadcast_Value(cmChangeRecoveryProgress,
                                           Percentage(2, LastCluster, nextProgress));
            nextProgress += 1000;
        }
        if (segEnd == MAX_LONGINT)
            break;
        cl = segEnd + 1;
    }
    Longint counts[8] = {};
    for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit)
            if ((v >> bit) & 1)
                counts[bit] += static_cast<Longint>(histogram[v]);
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, -1);
    Log("Cluster classification:");
    for (int bit = 0; bit < 8; ++bit)
        Log(Labels[bit] + l2s(counts[bit]));
}
