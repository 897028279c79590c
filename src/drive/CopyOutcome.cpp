#include "drive/CopyOutcome.h"

void OCopyOutcome::Clear() {
    Puts.clear();
    Done.clear();
}

void OCopyOutcome::Put(const std::string& Key, int N, RCopied R) {
    Puts[Key].emplace_back(N, std::move(R));
}

RCopied OCopyOutcome::Get(const std::string& Key, int N, Longint Group, const std::string& Path,
                          std::int64_t Length) const {
    const auto at = Puts.find(Key);
    if (at != Puts.end())
        for (const auto& [n, r] : at->second)
            if (n == N)
                return r;
    RCopied r;
    if (Done.count(Group) != 0) {
        r.Path = Path;
        r.State = ECopied::Written;
        r.Bytes = Length > 0 ? Length : 0;
    }
    return r;
}
