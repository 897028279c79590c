#include "ui/VirtualDriveFind.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TDir.h"
#include "nfs/TFileSystem.h"
#include "nfs/TLongFileNameTable.h"
#include "nfs/TVerzEintrag.h"
#include "tv/objects/TCollection.h"
#include "tv/views/TOutlineViewer.h"
#include "util/Strings.h"

namespace {

// Glob matching with one remembered star: on a mismatch the last star takes
// one character more. Linear for masks of one star, never worse than
// mask length times name length.
bool Glob(const std::string& Mask, const std::string& Name) {
    std::size_t m = 0, n = 0;
    std::size_t starM = std::string::npos, starN = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && Mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < Mask.size() && (Mask[m] == '?' || Mask[m] == Name[n])) {
            ++m;
            ++n;
        } else if (starM != std::string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == '*')
        ++m;
    return m == Mask.size();
}

// The directories in the outline's line order: depth first, children in
// their order, without recursion (a tree may be as deep as a walk goes).
std::vector<void*> Outline_Lines(TOutlineViewer& Outline) {
    std::vector<void*> lines;
    struct RLevel {
        void* Node;
        int Next;
    };
    std::vector<RLevel> path;
    if (void* root = Outline.GetRoot()) {
        lines.push_back(root);
        path.push_back({root, 0});
    }
    while (!path.empty()) {
        RLevel& level = path.back();
        if (!Outline.HasChildren(level.Node) || !Outline.IsExpanded(level.Node) ||
            level.Next >= Outline.GetNumChildren(level.Node)) {
            path.pop_back();
            continue;
        }
        void* child = Outline.GetChild(level.Node, level.Next++);
        if (child == nullptr)
            continue;
        lines.push_back(child);
        path.push_back({child, 0});
    }
    return lines;
}

std::unique_ptr<TCollection> Sorted_List(TDriveHandler& Drive, void* Dir, TFileOrder Order) {
    std::unique_ptr<TCollection> list = Drive.Get_File_List(static_cast<TDir*>(Dir)->ID);
    Sort_File_List(*list, Order);
    return list;
}

// The first entry of List in [From, To) that matches; -1 when none does.
int First_Match(TDriveHandler& Drive, const TCollection& List, int From, int To,
                const std::string& Mask) {
    for (int i = std::max(From, 0); i < To && i < List.Count(); ++i) {
        auto* e = dynamic_cast<const TVerzEintrag*>(List.At(i));
        if (e != nullptr && Entry_Matches(Drive, *e, Mask))
            return i;
    }
    return -1;
}

} // namespace

bool Find_Mask_Match(const std::string& Mask, const std::string& Name) {
    const std::string mask = Upper(rtrim(ltrim(Mask)));
    if (mask.empty())
        return false;
    const std::string name = Upper(Name);
    if (Glob(mask, name))
        return true;
    // "README.*" takes README as well, as the copy mask does.
    return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos && Glob(mask.substr(0, mask.size() - 2), name);
}

bool Entry_Matches(TDriveHandler& Drive, const TVerzEintrag& Entry, const std::string& Mask) {
    const std::string name = Entry.GetFullName();
    if (name == "." || name == "..")
        return false;
    if (Find_Mask_Match(Mask, name))
        return true;
    if (Drive.Nfs == nullptr || Drive.Nfs->LFN == nullptr)
        return false;
    const std::string longName = Drive.Nfs->LFN->Get_LFN(Entry.GetStart());
    return !longName.empty() && Find_Mask_Match(Mask, longName);
}

bool Find_Entry(TOutlineViewer& Outline, TDriveHandler& Drive, TFileOrder Order,
                const std::string& Mask, RDrivePlace From, RDrivePlace& Found) {
    const std::vector<void*> lines = Outline_Lines(Outline);
    const int count = static_cast<int>(lines.size());
    if (count == 0)
        return false;
    const int start = std::clamp(From.Line, 0, count - 1);
    // The start directory is looked at twice, from From.Item on first and
    // up to it at the end: its list is read once.
    std::unique_ptr<TCollection> first = Sorted_List(Drive, lines[start], Order);
    for (int step = 0; step <= count; ++step) {
        const int line = (start + step) % count;
        int at = -1;
        if (step == 0)
            at = First_Match(Drive, *first, From.Item, first->Count(), Mask);
        else if (step == count)
            at = First_Match(Drive, *first, 0, From.Item, Mask);
        else
            at = First_Match(Drive, *Sorted_List(Drive, lines[line], Order), 0, MaxCollectionSize,
                             Mask);
        if (at >= 0) {
            Found = {line, at};
            return true;
        }
    }
    return false;
}
