#include "nfs/OWalkControl.h"

#include "shared/TAppInterface.h"
#include "util/Heap.h"
#include "util/Strings.h"

namespace {

void Log(const std::string& Msg) {
    if (Anwendung != nullptr)
        Anwendung->Notify(Msg);
}

} // namespace

void OWalkControl::Reset() {
    RecDepth = 0;
    ReturnTo = RETURN_TO_ALL;
    for (Longint& g : RecursionControl)
        g = -1;
    StepsLeft = -1;
    StepsWarned = false;
    Entered.clear();
    OnPath.clear();
}

bool OWalkControl::Enter(Longint Group, const std::string& ToPath, const std::string& Verb) {
    if (RecDepth == 0) {
        Entered.clear();
        OnPath.clear();
    }
    // A set beside the places: a deep walk would scan them at every level.
    if (OnPath.count(Group) != 0) {
        Log("***Recursion detected: " + l2s(Group) + "  " + ToPath);
        Log("Return to prior level");
        return false;
    }
    if (RecDepth > REC_DEPTH_MAX || RecDepth < 0) {
        Log("***Maximum directory level reached: " + l2s(Group) + "  " + ToPath);
        Log("Return to prior level");
        return false;
    }
    // A group named from several places (a damaged table) is walked at the
    // first; every place still lists its entry.
    if (!Entered.insert(Group).second) {
        Log("***Group " + l2s(Group) + "  " + ToPath + " walked already");
        Log("Return to prior level");
        return false;
    }
    RecursionControl[RecDepth] = Group;
    OnPath.insert(Group);
    ++RecDepth;
    Log(Verb + l2s(Group) + "  " + ToPath);
    Log("   D: " + std::to_string(RecDepth) + "    M: " + l2s(MemAvail()));
    if (Anwendung != nullptr && Anwendung->Canceled())
        ReturnTo = 0;
    return true;
}

bool OWalkControl::Work() {
    if (RecDepth > ReturnTo)
        return false;
    ReturnTo = RETURN_TO_ALL;
    return true;
}

void OWalkControl::Leave() {
    if (RecDepth <= 0)
        return;
    --RecDepth;
    OnPath.erase(RecursionControl[RecDepth]);
    RecursionControl[RecDepth] = -1;
}

void OWalkControl::Limit_Steps(std::int64_t Steps) {
    StepsLeft = Steps < 0 ? -1 : Steps;
    StepsWarned = false;
}

bool OWalkControl::Step() {
    if (StepsLeft < 0)
        return true;
    if (StepsLeft > 0) {
        --StepsLeft;
        return true;
    }
    if (!StepsWarned) {
        Log("***WARNING: walk stopped: the groups are entered more often than the file entry "
            "table holds entries");
        StepsWarned = true;
    }
    ReturnTo = 0;
    return false;
}
