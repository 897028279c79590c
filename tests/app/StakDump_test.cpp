/*
 * Starts a separate crash program for each case and checks its standard output and exit code,
 * since a run-time error ends the process it happens in. Run_Child runs it through the shell and
 * collects both results; Trace_Lines then picks the address lines out of a report. The cases cover
 * errors, signals, normal ends, held output and the heap limit.
 */
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Exit stays -1 when the command could not be started or did not end by a normal exit.
struct RChild {
    int Exit = -1;
    std::string Out;
};

// Runs the crash child with the given arguments and environment prefix,
// capturing standard output.
RChild Run_Child(const std::string& args, const std::string& env = "") {
    // The macro is a string literal joined to its neighbours. env stands before the command as
    // NAME=value, so the shell sets it for this run only.
    std::string cmd = env + " " VM_CRASH_CHILD " " + args + " 2>/dev/null";
    RChild r;
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    // Read to the end before pclose, so the child cannot block on a full pipe while it is waited
    // for.
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0)
        r.Out.append(buf.data(), n);
    int st = pclose(f);
    r.Exit = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The two halves of each address are joined without the colon: "0001:2AF0" gives "00012AF0".
// Lower-case digits or a line without "\r\n" do not match.
std::vector<std::string> Trace_Lines(const std::string& out) {
    std::vector<std::string> lines;
    std::regex line("([0-9A-F]{4}):([0-9A-F]{4})\r\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1].str() + (*it)[2].str());
    return lines;
}

const char* REQUEST = "Please write down the information above and contact Quenndal.\r\n";

TEST(CrashReport, RunErrorPrintsReportAndExitsWithCodeModulo256) {
    // An exit status keeps only 8 bits: 333 - 256 = 77 and 334 - 256 = 78, while 216 and 217 fit
    // as they are. The report must show the full code.
    struct RCase {
        const char* Args;
        int Code;
        int Exit;
    } cases[] = {{"runerror 333", 333, 77}, {"runerror 334", 334, 78}, {"segv", 216, 216}, {"abort", 217, 217}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        RChild r = Run_Child(c.Args);
        EXPECT_EQ(r.Exit, c.Exit);
        std::string head = "\r\nRuntime error " + std::to_string(c.Code) + " at\r\n";
        auto at = r.Out.find(head);
        ASSERT_NE(at, std::string::npos) << r.Out;
        EXPECT_GE(Trace_Lines(r.Out).size(), 1u) << r.Out;
        EXPECT_TRUE(r.Out.ends_with(REQUEST)) << r.Out;
    }
}

TEST(CrashReport, EarlierOutputComesFirstAndTraceFindsTheSourceLine) {
    RChild r = Run_Child("runerror 333");
    EXPECT_EQ(r.Out.rfind("before the error\n", 0), 0u) << r.Out;
    auto lines = Trace_Lines(r.Out);
    // Checked with ASSERT, because lines[0] is used below.
    ASSERT_GE(lines.size(), 3u) << r.Out;  // Inner, Outer, main
    // The first address is the error address: it lies in the function that
    // raised the error.
    std::string cmd = "addr2line -f -e " VM_CRASH_CHILD " 0x" + lines[0];
    // With -f, addr2line prints the function name as well as file and line, so both can be looked
    // for in one output.
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[512] = {};
    size_t n = fread(buf, 1, sizeof(buf) - 1, f);
    pclose(f);
    std::string where(buf, n);
    EXPECT_NE(where.find("Inner"), std::string::npos) << where;
    EXPECT_NE(where.find("crash_child.cpp"), std::string::npos) << where;
}

// A halt with a code other than 0 is no error: 3 comes back and no report is printed.
TEST(CrashReport, NormalEndAndHaltPrintNothing) {
    RChild r = Run_Child("normal");
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "");
    r = Run_Child("halt");
    EXPECT_EQ(r.Exit, 3);
    EXPECT_EQ(r.Out, "halting\n");
}

TEST(CrashReport, OutputHeldDuringTheScreenComesOutAfterIt) {
    RChild r = Run_Child("held");
    EXPECT_EQ(r.Out, "held line\n");
}

// The child must end with 0 here, so the handler, not the error report, deals with the failed
// allocation.
TEST(HeapLimit, AllocationBeyondTheEnvironmentLimitReachesTheNewHandler) {
    RChild r = Run_Child("heap", "VELLOMAR_HEAP_LIMIT=50000000");
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "new-handler reached, limit 50000000\n");
}

// The same limit without a handler ends in the report; 203 is below 256, so the exit code equals
// the error code.
TEST(HeapLimit, WithoutHandlerTheAllocationIsRunTimeError203) {
    RChild r = Run_Child("heapnohandler", "VELLOMAR_HEAP_LIMIT=50000000");
    EXPECT_EQ(r.Exit, 203);
    EXPECT_NE(r.Out.find("\r\nRuntime error 203 at\r\n"), std::string::npos) << r.Out;
}

} // namespace
