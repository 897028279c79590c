#include "recover/Check_File_Structure.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr Byte JPEG_MAGIC[] = {0xFF, 0xD8, 0xFF};
constexpr Byte PNG_MAGIC[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr Byte ZIP_MAGIC[] = {'P', 'K', 3, 4};
constexpr Byte OLE2_MAGIC[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// How far before the end a JPEG's end marker may lie: a few writers pad.
constexpr std::int64_t JPEG_TAIL = 32;
// A ZIP's end record with the longest comment.
constexpr std::int64_t ZIP_TAIL = 22 + 65535;
// Enough pieces to tell; a check never reads the whole of a large file.
constexpr int PIECES_MAX = 4096;

std::uint32_t Le32(const Byte* b) { return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24; }
std::uint16_t Le16(const Byte* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
std::uint32_t Be32(const Byte* b) { return std::uint32_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

template <std::size_t N> bool Starts(const Byte* B, std::size_t Count, const Byte (&M)[N]) {
    return Count >= N && std::memcmp(B, M, N) == 0;
}

// The last Tail bytes of the file (all of it when shorter), with where they begin.
bool Tail(const OFileReader& Read, std::int64_t Length, std::int64_t Tail,
          std::vector<Byte>& Out, std::int64_t& From) {
    From = Length > Tail ? Length - Tail : 0;
    Out.resize(static_cast<std::size_t>(Length - From));
    return Read(From, Out.data(), Out.size());
}

OStructure Jpeg(const OFileReader& Read, std::int64_t Length) {
    std::vector<Byte> t;
    std::int64_t from = 0;
    if (!Tail(Read, Length, JPEG_TAIL, t, from))
        return OStructure::Refuted;
    for (std::size_t i = t.size(); i >= 2; --i)
        if (t[i - 2] == 0xFF && t[i - 1] == 0xD9)
            return OStructure::Confirmed;
    return OStructure::Refuted;
}

OStructure Png(const OFileReader& Read, std::int64_t Length) {
    std::int64_t at = 8;
    for (int n = 0; n < PIECES_MAX && at + 12 <= Length; ++n) {
        Byte h[8];
        if (!Read(at, h, sizeof h))
            return OStructure::Refuted;
        for (int i = 4; i < 8; ++i)
            if (!((h[i] >= 'A' && h[i] <= 'Z') || (h[i] >= 'a' && h[i] <= 'z')))
                return OStructure::Refuted;
        if (std::memcmp(h + 4, "IEND", 4) == 0)
            return at + 12 == Length ? OStructure::Confirmed : OStructure::Refuted;
        at += 12 + std::int64_t{Be32(h)};
    }
    return at + 12 > Length ? OStructure::Refuted : OStructure::Unknown;
}

OStructure Zip(const OFileReader& Read, std::int64_t Length) {
    std::vector<Byte> t;
    std::int64_t from = 0;
    if (!Tail(Read, Length, ZIP_TAIL, t, from))
        return OStructure::Refuted;
    std::size_t end = t.size();
    bool found = false;
    while (end >= 22 && !found) {
        --end;
        found = end + 22 <= t.size() && t[end] == 'P' && t[end + 1] == 'K' && t[end + 2] == 5 &&
                t[end + 3] == 6;
    }
    if (!found)
        return OStructure::Refuted;
    const Byte* eocd = t.data() + end;
    const std::int64_t entries = Le16(eocd + 10);
    const std::int64_t cdAt = Le32(eocd + 16);
    // ZIP64 keeps its offsets elsewhere: not judged here.
    if (cdAt == 0xFFFFFFFF || entries == 0xFFFF)
        return OStructure::Unknown;
    std::int64_t at = cdAt;
    for (std::int64_t n = 0; n < entries && n < PIECES_MAX; ++n) {
        Byte c[46];
        if (at + 46 > Length || !Read(at, c, sizeof c) || Le32(c) != 0x02014B50)
            return OStructure::Refuted;
        const std::int64_t local = Le32(c + 42);
        Byte l[4];
        if (local != 0xFFFFFFFF && (local + 4 > Length || !Read(local, l, 4) || Le32(l) != 0x04034B50))
            return OStructure::Refuted;
        at += 46 + Le16(c + 28) + Le16(c + 30) + Le16(c + 32);
    }
    return OStructure::Confirmed;
}

OStructure Ole2(const OFileReader& Read, std::int64_t Length) {
    Byte h[76];
    if (Length < 1024 || !Read(0, h, sizeof h))
        return OStructure::Unknown;
    const int shift = Le16(h + 30);
    if (shift != 9 && shift != 12)
        return OStructure::Refuted;
    const std::int64_t dir = (std::int64_t{Le32(h + 48)} + 1) << shift;
    // The directory's first entry is the root: "Root Entry" in UTF-16.
    static const Byte root[] = {'R', 0, 'o', 0, 'o', 0, 't', 0, ' ', 0, 'E', 0, 'n', 0, 't', 0};
    Byte e[sizeof root];
    if (dir + static_cast<std::int64_t>(sizeof e) > Length || !Read(dir, e, sizeof e))
        return OStructure::Refuted;
    return std::memcmp(e, root, sizeof root) == 0 ? OStructure::Confirmed : OStructure::Refuted;
}

} // namespace

const char* File_Structure_Name(const Byte* First, std::size_t Count) {
    if (Starts(First, Count, JPEG_MAGIC))
        return "JPEG";
    if (Starts(First, Count, PNG_MAGIC))
        return "PNG";
    if (Starts(First, Count, ZIP_MAGIC))
        return "ZIP";
    if (Starts(First, Count, OLE2_MAGIC))
        return "OLE2";
    return "";
}

OStructure Check_File_Structure(const OFileReader& Read, std::int64_t Length) {
    Byte first[8];
    if (Length < 16 || !Read(0, first, sizeof first))
        return OStructure::Unknown;
    const std::string_view type = File_Structure_Name(first, sizeof first);
    if (type == "JPEG")
        return Jpeg(Read, Length);
    if (type == "PNG")
        return Png(Read, Length);
    if (type == "ZIP")
        return Zip(Read, Length);
    if (type == "OLE2")
        return Ole2(Read, Length);
    return OStructure::Unknown;
}
