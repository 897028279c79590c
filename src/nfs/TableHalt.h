#pragma once
// The end of the program after an input/output error inside the stream of a
// table of the new file system (cluster classification, file entry table):
// the table can no longer be trusted and the recovery cannot go on.

// Flushes what was written to the standard output and ends the process with
// exit code 1. The caller has shown or printed its error line first.
[[noreturn]] void Table_Halt();
