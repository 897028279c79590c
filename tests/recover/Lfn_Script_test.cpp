// The long-name script: each rename run by the real shell takes every name
// literally, leaves a taken long name alone, and the script's name goes
// beside the batch's.

#include "recover/Lfn_Script.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Directories get a trailing slash so that a file and a directory of the same name compare as
// different. A set is used because the iterator gives entries in no fixed order.
std::set<std::string> Names_In(const std::string& Dir) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(Dir))
        s.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    return s;
}

TEST(LfnScript, EveryNameIsTakenLiterallyByTheShell) {
    // Several names carry a touch command: if the shell ran any part of them, a file called pwned
    // would appear. Others would be taken for an option, a pattern or the home directory if left
    // unquoted.
    const std::string names[] = {
        "it's $(touch pwned) `touch pwned` $HOME.txt",
        "'",
        "''",
        "a\\b \\' \\\\",
        "-rf",
        "*",
        "~",
        "\"quoted\" ; touch pwned",
        "!x && touch pwned",
        "Привет 'мир' $((1+1)).txt",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TScratchDir dir;
        TScratchDir::Put_File(dir.File("SHORT~1.TXT"), "data");
        TScratchDir::Put_File(dir.File("t.sh"), Lfn_Script_Command("SHORT~1.TXT", name) + "\n");
        const RRun r = Run_Program("cd '" + dir.Path + "' && sh t.sh");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        // The whole listing is compared, so a leftover short name, a stray pwned or a wrongly
        // spelled target each fail the test.
        EXPECT_EQ(Names_In(dir.Path), (std::set<std::string>{name, "t.sh"}));
        EXPECT_EQ(TScratchDir::Contents(dir.File(name)), "data");
    }
}

// A long name that is taken already, by a file or by a directory (which mv
// would move the file into), stays as it is, and so does the short name.
TEST(LfnScript, ATakenLongNameIsLeftAlone) {
    TScratchDir dir;
    TScratchDir::Put_File(dir.File("A~1.TXT"), "a");
    TScratchDir::Put_File(dir.File("B~1.TXT"), "b");
    TScratchDir::Put_File(dir.File("C~1.TXT"), "c");
    TScratchDir::Put_File(dir.File("Taken.txt"), "mine");
    fs::create_directory(dir.File("Folder"));
    // The free name comes last on purpose: it is renamed only if the script goes on after the two
    // it had to leave alone.
    TScratchDir::Put_File(dir.File("t.sh"), Lfn_Script_Command("A~1.TXT", "Taken.txt") + "\n" +
                                                Lfn_Script_Command("B~1.TXT", "Folder") + "\n" +
                                                Lfn_Script_Command("C~1.TXT", "Free.txt") + "\n");
    const RRun r = Run_Program("cd '" + dir.Path + "' && sh t.sh");
    EXPECT_EQ(Names_In(dir.Path), (std::set<std::string>{"A~1.TXT", "B~1.TXT", "Free.txt",
                                                         "Taken.txt", "Folder/", "t.sh"}))
        << r.Err;
    EXPECT_EQ(TScratchDir::Contents(dir.File("Taken.txt")), "mine");
    // Names_In lists the top level only, so what may have been moved into the folder is checked
    // separately.
    EXPECT_TRUE(fs::is_empty(dir.File("Folder")));
}

TEST(LfnScript, TheHeadNamesTheShellAndStopsAtNoFailure) {
    const auto head = Lfn_Script_Head("20240102", "03:04:05");
    EXPECT_EQ(head[0], "#!/bin/sh");
    EXPECT_EQ(head[1], "# VELLOMAR long name script created: 20240102 03:04:05");
    // With set -e the shell would quit at the first failing command, and the renames after it
    // would never run.
    for (const std::string& line : head)
        EXPECT_EQ(line.find("set -e"), std::string::npos) << line;
}

TEST(LfnScript, TheScriptGoesBesideTheBatch) {
    // A .bat ending is replaced in either case of letters; otherwise .sh is appended, even to
    // renames.sh, so the script never gets the batch's own name. Dots in a directory name or at
    // the start of a file name do not count as an extension.
    const struct {
        const char* Batch;
        const char* Script;
    } cases[] = {
        {"/tmp/names.bat", "/tmp/names.sh"},
        {"/tmp/LONGNAME.BAT", "/tmp/LONGNAME.sh"},
        {"names", "names.sh"},
        {"/tmp/x.d/names", "/tmp/x.d/names.sh"},
        {"/tmp/.hidden", "/tmp/.hidden.sh"},
        {"/tmp/renames.sh", "/tmp/renames.sh.sh"},
        {"a.b.bat", "a.b.sh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lfn_Script_Path(c.Batch), c.Script) << c.Batch;
}

} // namespace
