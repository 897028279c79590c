#pragma once
// What became of the entries a copy took on, kept small enough for a volume
// of millions of files: a file written whole where its entry names it is
// not kept one by one, only the groups whose lists the copy went through to
// the end; every other outcome (not written, incomplete, under a numbered
// name) is kept with the place of its entry among the entries of its key.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/Types.h"

// What became of one entry.
enum class ECopied : Byte {
    Written,    // the whole file, or the directory made or opened
    Incomplete, // the file, cut short where its chain ends
    Failed,     // nothing: refused, not made, a write failed, not reached
};

struct RCopied {
    std::string Path; // the host path written ("" when none)
    ECopied State = ECopied::Failed;
    std::int64_t Bytes = 0; // file bytes written
    bool Numbered = false;  // under a numbered name: its own was taken
};

class OCopyOutcome {
public:
    void Clear();
    // R is what became of the N-th entry (from 0) the copy met under Key,
    // where it is not simply written whole at the path its entry names.
    void Put(const std::string& Key, int N, RCopied R);
    // The copy went through every entry of Group it takes on: those with
    // no Put were written whole.
    void Group_Done(Longint Group) { Done.insert(Group); }

    // Whether some entry under Key has a Put: only then does the place N
    // matter (Get).
    bool Has_Key(const std::string& Key) const { return Puts.count(Key) != 0; }
    // What became of the N-th entry under Key, an entry of Group met at the
    // host path Path with Length bytes: its Put, else written whole at Path
    // when the copy went through Group, else not written (never reached).
    RCopied Get(const std::string& Key, int N, Longint Group, const std::string& Path,
                std::int64_t Length) const;

    // Every Put, by key: (place, outcome).
    const std::map<std::string, std::vector<std::pair<int, RCopied>>>& All_Puts() const {
        return Puts;
    }

private:
    std::map<std::string, std::vector<std::pair<int, RCopied>>> Puts;
    std::unordered_set<Longint> Done;
};
