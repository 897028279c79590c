#pragma once
// The crash report: after a run-time error (or a fatal signal) the error
// number, the error address and the return addresses of the active callers
// go to standard output, followed by a request to report them. A normal end
// prints nothing.

// Installs the report as the first exit procedure and catches fatal signals.
// Call once at start-up, before anything else of the application.
void Install_Crash_Report();
