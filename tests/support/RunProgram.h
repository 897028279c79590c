#pragma once
// Runs a program as a user would, through the shell, and keeps what it
// printed on each stream and its exit status.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "support/ScratchDir.h"

struct RRun {
    int Exit = -1; // -1 when it did not end normally
    std::string Out, Err;
};

// CommandLine is handed to the shell as it stands (quote what needs it).
inline RRun Run_Program(const std::string& CommandLine) {
    TScratchDir tmp;
    const std::string errFile = tmp.File("stderr");
    const std::string cmd = CommandLine + " 2>" + errFile;
    RRun r;
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr)
        return r;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), f)) > 0;)
        r.Out.append(buf.data(), n);
    const int st = pclose(f);
    r.Exit = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.Err = TScratchDir::Contents(errFile);
    return r;
}
