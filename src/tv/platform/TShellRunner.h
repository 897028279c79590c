#pragma once
// Running another program in the terminal (the "Dos Shell" command) behind
// a small interface: the screen back end suspends itself around the run,
// and tests see which command would have run without starting it.

#include <string>
#include <vector>

class TShellRunner {
public:
    virtual ~TShellRunner() = default;
    // Runs Argv[0] (searched in PATH) with the arguments Argv[1..] on the
    // terminal as it stands, and waits for it. Returns its exit status
    // (0..255; 128 + signal when a signal ended it), -1 when it could not
    // be started or Argv is empty.
    virtual int Run(const std::vector<std::string>& Argv) = 0;
};

// fork, execvp, waitpid. While the child runs, this process ignores SIGINT
// and SIGQUIT, so that Ctrl+C ends only the child.
class TSystemShellRunner : public TShellRunner {
public:
    int Run(const std::vector<std::string>& Argv) override;
};

// Records each command and answers Result.
class TFakeShellRunner : public TShellRunner {
public:
    int Run(const std::vector<std::string>& Argv) override {
        Runs.push_back(Argv);
        return Result;
    }
    std::vector<std::vector<std::string>> Runs;
    int Result = 0;
};
