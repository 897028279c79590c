#include "nfs/TableHalt.h"

#include "util/RunError.h"

// Not a run-time error: no crash report belongs to a failing swap medium.
void Table_Halt() { Halt(1); }
