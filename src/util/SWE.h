#pragma once
// Reports an internal inconsistency the program can live with.

#include "shared/Types.h"

// Shows "Software error " + No in an error box (mfError | mfCancelButton)
// through Anwendung, or writes it as a line to stderr when there is no
// application yet. Returns; the caller goes on.
void SWE(Integer No);
