#pragma once
// The unattended recovery: identification with automatic acceptance,
// collection, and the copy of the whole recovered tree, without the full
// screen. For scripts, ssh sessions and many images in a row.

#include "app/CommandLine.h"

// Runs the recovery the command line asks for; answers the exit status.
int Run_Unattended(const RCommandLine& Line);
