// The full-screen program on a real terminal (a pty): the options of the
// command line take effect, and standard output may be a file.

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace {

// The program in a child whose terminal is a new 80x25 pty, standard output
// sent to OutFile.
class TProgramOnPty {
public:
    // Args[0] must be the path of the program, as execv does not search PATH. forkpty makes the
    // pty the child's standard input, output and error; only output is then turned to OutFile, and
    // the parent keeps the other end in Master.
    TProgramOnPty(const std::vector<std::string>& Args, const std::string& OutFile) {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        Pid = forkpty(&Master, nullptr, nullptr, &ws);
        if (Pid == 0) {
            // Fixed, so that the result does not depend on the terminal the tests are run from.
            setenv("TERM", "xterm-256color", 1);
            const int out = open(OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0)
                _exit(120);
            // Done after forkpty, which has just pointed standard output at the pty.
            dup2(out, STDOUT_FILENO);
            std::vector<char*> argv;
            for (const auto& a : Args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit, because the child is a copy of the test
            // process and must not run its exit handlers or flush its buffers. 120 and 121 tell a
            // failed open from a failed execv.
            _exit(121);
        }
    }
    ~TProgramOnPty() {
        // Once Wait_Exit has collected the child, its process number may belong to another process
        // and must not be killed.
        if (Pid > 0 && !Ended) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Master >= 0)
            close(Master);
    }
    // Reads the screen's output until it holds Text (since the last Type).
    bool WaitFor(const std::string& Text, int TimeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            // The search runs over the raw bytes, escape sequences included, so Text must have
            // been sent in one unbroken piece.
            if (Output.find(Text, Since) != std::string::npos)
                return true;
            Pump(20);
        }
        return false;
    }
    void Type(const std::string& Bytes) {
        // Text read before this key no longer satisfies WaitFor. Bytes still waiting unread in the
        // pty do count as new.
        Since = Output.size();
        ASSERT_EQ(write(Master, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
    }
    // The exit code, or 128 plus the signal number (SIGKILL, 9, gives 137), or -1 when time runs
    // out. Output is read on meanwhile, since a child writing to a full pty would block and never
    // end.
    int Wait_Exit(int TimeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            Pump(20);
        }
        return -1;
    }
    bool Started() const { return Pid > 0; }
    std::string Output;

private:
    void Pump(int Ms) {
        pollfd p{Master, POLLIN, 0};
        if (poll(&p, 1, Ms) <= 0 || !(p.revents & POLLIN)) {
            // With the other end closed, poll returns at once; the sleep keeps the waiting loops
            // from spinning until their time is up.
            if (p.revents & (POLLHUP | POLLERR))
                usleep(static_cast<useconds_t>(Ms) * 1000);
            return;
        }
        char buf[8192];
        const ssize_t n = read(Master, buf, sizeof(buf));
        if (n > 0)
            Output.append(buf, static_cast<std::size_t>(n));
    }
    pid_t Pid = -1;
    int Master = -1;
    bool Ended = false;
    std::size_t Since = 0;
};

// Each key is sent only after the text of the screen before it has appeared, so no key arrives
// before its dialog. The log and the output file are read after the exit, when both are complete.
TEST(FullScreenTerminal, CommandLineOptionsTakeEffectAndOutputMayBeAFile) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    // Without the disk image the test is skipped, not failed, and the reason is shown.
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string log = dir.File("screen.log");
    const std::string out = dir.File("stdout.txt");
    TProgramOnPty p({VM_VELLOMAR, "--log", log, "--swap", "disk", "--swap-dir", dir.Path, img->Path},
                    out);
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.WaitFor("RECOVER")) << p.Output.substr(0, 2000);
    p.Type("\r"); // RECOVER on the drive box: identification and collection
    ASSERT_TRUE(p.WaitFor("Virtual Drive")) << p.Output.substr(p.Output.size() > 3000 ? p.Output.size() - 3000 : 0);
    p.Type("\x1bx"); // Alt+X
    ASSERT_TRUE(p.WaitFor("Do you want")) << p.Output.substr(p.Output.size() > 3000 ? p.Output.size() - 3000 : 0);
    p.Type("\x1bn"); // No
    EXPECT_EQ(p.Wait_Exit(), 0);
    const std::string logText = TScratchDir::Contents(log);
    // rfind from position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(logText.rfind("LOG STARTED AT ", 0), 0u) << logText.substr(0, 200);
    EXPECT_NE(logText.find("Creating virtual drive"), std::string::npos);
    // Empty although the screens above were seen on the pty: the program draws on its terminal,
    // not on standard output.
    EXPECT_EQ(TScratchDir::Contents(out), "") << "the screen went to the file";

    // What only the unattended command uses is refused.
    const RRun mask = Run_Program(std::string(VM_VELLOMAR) + " --mask '*.TXT' '" + img->Path + "'");
    // These runs need no pty: the program is expected to end with 2 and name the option on
    // standard error.
    EXPECT_EQ(mask.Exit, 2);
    EXPECT_NE(mask.Err.find("--mask"), std::string::npos) << mask.Err;
    const RRun noDir =
        Run_Program(std::string(VM_VELLOMAR) + " --swap-dir /nonexistent/dir '" + img->Path + "'");
    EXPECT_EQ(noDir.Exit, 2);
    EXPECT_NE(noDir.Err.find("--swap-dir /nonexistent/dir is no directory"), std::string::npos) << noDir.Err;
}

} // namespace
