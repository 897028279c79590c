#pragma once
// The control shared by the walks over the groups of the file entry table
// (the directory tree, the long-name batch, the copy walk): the groups on the
// current path, so that a group that contains itself or an ancestor is not
// entered again; each group entered once per walk; the depth cap; the
// unwinding after a cancel; and a cap on the entries one walk may fetch.
//
// One level of a walk:
//   if (!WalkControl.Enter(Group, ToPath, "Recovering group ")) return;
//   if (WalkControl.Work()) { ... for each entry: if (!WalkControl.Step()) break; ... }
//   WalkControl.Leave();

#include <cstdint>
#include <string>
#include <unordered_set>

#include "shared/Types.h"

// The deepest level index: a walk holds at most REC_DEPTH_MAX + 1 groups, as
// many as a path of 4096 bytes can name (a one-letter name and a slash each).
constexpr Integer REC_DEPTH_MAX = 2047;
// ReturnTo while nobody cancelled.
constexpr Integer RETURN_TO_ALL = 0x7FFF;

struct OWalkControl {
    // The groups on the current path, outermost first; -1 in places not in use.
    Longint RecursionControl[REC_DEPTH_MAX + 1];
    // Number of groups on the current path.
    Integer RecDepth = 0;
    // Level down to which work continues: RETURN_TO_ALL, 0 after a cancel.
    Integer ReturnTo = RETURN_TO_ALL;
    // Entries the walk may still fetch; -1 for no limit.
    std::int64_t StepsLeft = -1;

    OWalkControl() { Reset(); }

    // Before a walk starts: RecDepth 0, ReturnTo RETURN_TO_ALL, every place
    // -1, no limit on the entries.
    void Reset();

    // Tries to enter Group at the end of the path. Refused (false, with the
    // "***Recursion detected: " or "***Maximum directory level reached: "
    // line and "Return to prior level") when Group is on the path already or
    // RecDepth exceeds REC_DEPTH_MAX; refused too (with "***Group N  PATH
    // walked already") when this walk has entered Group before: each group
    // is walked once, so that a table whose groups name each other again and
    // again is walked in the time of its entries. A walk begins with an
    // Enter at depth 0. Otherwise pushes Group, logs Verb +
    // Group + "  " + ToPath and the "   D: " depth and free heap line, polls
    // Canceled (a cancel sets ReturnTo to 0) and answers true; the caller
    // must call Leave then.
    bool Enter(Longint Group, const std::string& ToPath, const std::string& Verb);
    // Whether the level just entered does its work: RecDepth <= ReturnTo
    // (ReturnTo becomes RETURN_TO_ALL then). After a cancel the levels
    // already at work finish their lists, deeper ones do nothing.
    bool Work();
    // Leaves the innermost level.
    void Leave();

    // Lets the walk fetch at most Steps more entries (-1: no limit).
    void Limit_Steps(std::int64_t Steps);
    // Counts one fetched entry. False once the limit is used up: the first
    // time a warning line is logged and ReturnTo becomes 0; the caller stops
    // its list.
    bool Step();

private:
    bool StepsWarned = false;
    std::unordered_set<Longint> Entered; // the groups this walk has entered
    std::unordered_set<Longint> OnPath;  // RecursionControl as a set
};

// The one walk control of the program (the engine is single-threaded).
inline OWalkControl WalkControl;
