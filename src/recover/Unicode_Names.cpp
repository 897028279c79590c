#include "recover/Unicode_Names.h"

#include <algorithm>

#include "util/CodePage.h"

namespace {

// The places of the 13 characters of a fragment, in name order.
constexpr int FRAGMENT_CHAR_AT[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr std::size_t NAME_UNITS_MAX = 255;
constexpr char32_t REPLACEMENT = 0xFFFD;


// Each code point of Name in turn; an unpaired surrogate as U+FFFD.
template <class F> void For_Code_Points(std::u16string_view Name, F&& Visit) {
    for (std::size_t i = 0; i < Name.size(); ++i) {
        const char16_t u = Name[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < Name.size() && Name[i + 1] >= 0xDC00 &&
            Name[i + 1] <= 0xDFFF) {
            Visit(0x10000 + ((char32_t{u} - 0xD800) << 10) + (Name[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            Visit(REPLACEMENT);
        } else {
            Visit(char32_t{u});
        }
    }
}

} // namespace

std::u16string Lfn_Fragment_Utf16(const Byte* Raw) {
    std::u16string s;
    for (int at : FRAGMENT_CHAR_AT) {
        const char16_t u = static_cast<char16_t>(Raw[at] | Raw[at + 1] << 8);
        if (u == 0)
            break;
        s += u;
    }
    return s;
}

std::string Utf16_To_Utf8(std::u16string_view Name) {
    std::string r;
    r.reserve(Name.size() * 3);
    For_Code_Points(Name, [&](char32_t c) { Append_Utf8(r, c); });
    return r;
}

std::string Utf16_File_Name(std::u16string_view Name) {
    std::string r;
    r.reserve(Name.size() * 3);
    For_Code_Points(Name, [&](char32_t c) { Append_Utf8(r, c < 0x20 || c == '/' ? U'_' : c); });
    if (r == "." || r == "..")
        return "_" + r;
    return r;
}

void OUnicodeNames::Add(Longint Cl, std::u16string_view Name) {
    Name = Name.substr(0, NAME_UNITS_MAX);
    Index.push_back({Cl, static_cast<std::uint32_t>(Pool.size()), static_cast<std::uint16_t>(Name.size())});
    Pool.append(Name);
    Settled = Settled && (Index.size() < 2 || Index[Index.size() - 2].Cl < Cl);
}

void OUnicodeNames::Settle() const {
    if (Settled)
        return;
    std::stable_sort(Index.begin(), Index.end(),
                     [](const RName& a, const RName& b) { return a.Cl < b.Cl; });
    Index.erase(std::unique(Index.begin(), Index.end(),
                            [](const RName& a, const RName& b) { return a.Cl == b.Cl; }),
                Index.end());
    Settled = true;
}

std::u16string_view OUnicodeNames::Get(Longint Cl) const {
    Settle();
    auto it = std::lower_bound(Index.begin(), Index.end(), Cl,
                               [](const RName& n, Longint c) { return n.Cl < c; });
    if (it == Index.end() || it->Cl != Cl)
        return {};
    return std::u16string_view(Pool).substr(it->At, it->Length);
}

std::size_t OUnicodeNames::Size() const {
    Settle();
    return Index.size();
}

void OUnicodeNames::Clear() {
    Index.clear();
    Pool.clear();
    Settled = true;
}

bool OUnicodeNames::operator==(const OUnicodeNames& O) const {
    if (Size() != O.Size())
        return false;
    bool same = true;
    auto a = Index.begin();
    O.For_Each([&](Longint Cl, std::u16string_view N) {
        same = same && a->Cl == Cl && std::u16string_view(Pool).substr(a->At, a->Length) == N;
        ++a;
    });
    return same;
}
