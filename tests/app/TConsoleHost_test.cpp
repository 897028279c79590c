/*
 * Exercises a console host through its notification log, its scripted answers to boxes, the
 * broadcasts it records and its interrupt flag. A test queues answers in Script or InputScript,
 * makes the calls, then checks the return values, what is left in the queues and the log file read
 * back from disk. The log tests share a fixture that gives each one its own scratch directory.
 * Constructing a host also sets the global Anwendung, which is how a broadcast made through that
 * pointer reaches it.
 */
#include "app/TConsoleHost.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

// Binary mode keeps CR LF exactly as stored. A file that cannot be opened gives an empty string.
std::string Read_File(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct ConsoleHostTest : testing::Test {
    // mkdtemp overwrites the six X in place, so this must be a writable array; the 19 characters
    // and the terminator fit in 32.
    char Dir[32] = "/tmp/vm_host_XXXXXX";
    std::string Log;
    void SetUp() override {
        ASSERT_NE(mkdtemp(Dir), nullptr);
        Log = std::string(Dir) + "/Rec.log";
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the log has to go first. In a test that made
        // no log this unlink fails and the result is ignored.
        unlink(Log.c_str());
        rmdir(Dir);
    }
};

TEST_F(ConsoleHostTest, LogStartsWithHeadLinesAndEndsLinesWithCrLf) {
    TConsoleHost host;
    host.Messages = nullptr;
    host.SetupNotificationLog("  " + Log + "  ");
    EXPECT_EQ(host.LogFileName(), Log); // trimmed, case kept
    host.Notify("first line");
    std::string text = Read_File(Log); // flushed per line: readable at once
    // regex_match must cover the whole text, so an extra line or a bare LF fails the test.
    EXPECT_TRUE(
        std::regex_match(text, std::regex("LOG STARTED AT [0-9]{8}, [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n"
                                          "Version: V1\\.19\r\nfirst line\r\n")))
        << text;

    host.SetupNotificationLog(Log); // a new log replaces the old one
    host.Notify("second");
    text = Read_File(Log);
    EXPECT_EQ(text.find("first line"), std::string::npos);
    EXPECT_TRUE(text.ends_with("second\r\n"));

    host.SetupNotificationLog("   "); // off
    host.Notify("not logged");
    EXPECT_EQ(Read_File(Log).find("not logged"), std::string::npos);
    EXPECT_EQ(host.LogFileName(), "");
}

// Its lines go only to a log or, echoed, to the terminal: without either
// the engine may leave the costly ones unmade.
TEST_F(ConsoleHostTest, KeepsLinesOnlyWithALogOrAnEcho) {
    TConsoleHost host;
    host.Messages = nullptr;
    EXPECT_FALSE(host.Keeps_Lines());
    host.EchoLines = true;
    EXPECT_TRUE(host.Keeps_Lines());
    // Echo goes off again so that the next true can come only from the log.
    host.EchoLines = false;
    host.SetupNotificationLog(Log);
    EXPECT_TRUE(host.Keeps_Lines());
    host.SetupNotificationLog("");
    EXPECT_FALSE(host.Keeps_Lines());
}

TEST_F(ConsoleHostTest, LogThatCannotBeCreatedWarnsAndStaysOff) {
    TConsoleHost host;
    host.Messages = nullptr;
    // The parent directories do not exist, so creating the file fails whatever rights the user
    // has.
    std::string bad = std::string(Dir) + "/missing/dir/x.log";
    host.Script = {cmCancel};
    host.SetupNotificationLog(bad);
    EXPECT_EQ(host.LogFileName(), "");
    EXPECT_TRUE(host.Script.empty()); // the warning box was shown and answered
}

TEST(ConsoleHost, AnswersFromScriptThenDefaultsAndRecordsBroadcasts) {
    TConsoleHost host;
    host.Messages = nullptr;
    EXPECT_EQ(Anwendung, &host);
    // One answer for several boxes: Confirm uses up cmNo, and the later boxes find the script
    // empty and fall back on their buttons. The same Yes/No pair then gives cmYes.
    host.Script = {cmNo};
    EXPECT_EQ(host.Confirm("Accept?", mfConfirmation | mfYesButton | mfNoButton), cmNo);
    EXPECT_EQ(host.Message_Box("Done", mfInformation | mfOKButton), cmOK);
    EXPECT_EQ(host.Message_Box("Go on?", mfConfirmation | mfYesButton | mfNoButton), cmYes);
    EXPECT_EQ(host.Message_Box("Failed", mfError | mfCancelButton), cmCancel);
    Anwendung->Broadcast_Value(cmChangeRecoveryProgress, 42);
    ASSERT_EQ(host.Broadcasts.size(), 1u);
    EXPECT_EQ(host.Broadcasts[0].Command, cmChangeRecoveryProgress);
    // The number travels in the pointer field itself, so it is cast back and not dereferenced.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(host.Broadcasts[0].InfoPtr), 42);
    EXPECT_FALSE(host.Canceled());
}

TEST(ConsoleHost, InterruptCancelsOnce) {
    TConsoleHost host;
    host.Messages = nullptr;
    // Must come before raise: the default action of SIGINT would end the test process.
    TConsoleHost::Catch_Interrupt();
    raise(SIGINT);
    EXPECT_TRUE(host.Canceled());
    // The first query cleared the request, so one interrupt cancels one time.
    EXPECT_FALSE(host.Canceled());
    // Signal handlers belong to the whole process; later tests get the default back.
    signal(SIGINT, SIG_DFL);
}

TEST_F(ConsoleHostTest, InputBoxAnswersFromItsScriptElseWithTheOfferedText) {
    TConsoleHost host;
    host.Messages = nullptr;
    host.Script = {cmCancel}; // for message boxes only
    host.InputScript = {"1000", "123456789"};
    std::string s = "4000";
    EXPECT_EQ(
        host.Input_Box_With_More("Specify partition size", "Size (MBytes): ", "More", 3, s, 20),
        cmOK);
    EXPECT_EQ(s, "1000");
    EXPECT_EQ(host.Input_Box_With_More("T", "L", "M", 1, s, 4), cmOK);
    EXPECT_EQ(s, "1234"); // cut to the limit
    // Both scripted answers are used up. Resetting s tells the offered text apart from the "1234"
    // left by the call before.
    s = "4000";
    EXPECT_EQ(host.Input_Box_With_More("T", "L", "M", 1, s, 20), cmOK);
    EXPECT_EQ(s, "4000");
    // The queued cmCancel is still there: input boxes neither take nor obey message box answers.
    EXPECT_EQ(host.Script.size(), 1u);
}

TEST_F(ConsoleHostTest, NoFatWarningIsLoggedLineByLine) {
    TConsoleHost host;
    host.Messages = nullptr;
    host.SetupNotificationLog(Log);
    host.No_Fat_Warning();
    std::string text = Read_File(Log);
    const std::string head = "Version: V1.19\r\n";
    // The start time differs on each run, so the comparison begins after the version line.
    std::string lines = text.substr(text.find(head) + head.size());
    EXPECT_EQ(lines, "No valid FAT has been found. Despite this VELLOMAR can recover \r\n"
                     "data from your hard drive.\r\n"
                     "\r\n"
                     "The only thing you must be sure about is the type of your\r\n"
                     "file system.\r\n"
                     "\r\n"
                     "\"VELLOMAR FOR FAT32\" only recovers data from 32-BIT FAT SYSTEMS\r\n"
                     "(Win95 Service Pack B)\r\n"
                     "\r\n"
                     "If you have a 16-bit fat system (Dos, Windows 3.X, most Win95 \r\n"
                     "systems) you need \"VELLOMAR FOR DOS\".\r\n");
}

} // namespace
