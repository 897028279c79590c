#pragma once
// The first look at every cluster of the volume during the collection: what
// can a cluster be the start of, judged from its first sector alone.

#include "shared/DrDef.h"
#include "shared/Types.h"

// What the first evaluation needs to know of the run; read once before the
// cluster loop, not per cluster.
struct RFirstEvaluation {
    Integer ThisYear;   // an entry dated later is implausible
    Integer Acceptance; // percent of invalid entries a directory may hold
};

// The current year of the local system clock and Anwendung's bad-entry
// acceptance (Get_Bad_File_Entry_Acceptance).
RFirstEvaluation Get_First_Evaluation_Settings();

// The class bits of one cluster from the first sector of it: clDirStart (a
// sub directory begins here: "." and ".."), clDirCont (a later cluster of a
// directory), clSigFileStart (a recognised file header); any combination, 0
// when nothing fits. Buf holds SECTOR_SIZE bytes and is only read; nothing is
// allocated. With Trace, the entries of a directory candidate rejected for
// too many invalid entries are logged through Anwendung.
Byte First_Evaluation(const Byte* Buf, const RFirstEvaluation& S);

// The year of the local system clock.
Integer Get_System_Year();

// True when the "." entry at the start of B (SECTOR_SIZE bytes, a cluster
// that First_Evaluation judged clDirStart) names Cl, the cluster B was read
// from. A mismatch is logged in three lines; B without a "." entry at all is
// software error 918. Either way the answer is false.
bool Sub_Dir_Fits_into_Cluster_System(const Byte* B, Longint Cl);
