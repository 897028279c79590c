// Long names in Cyrillic, Greek, Japanese, Latin beyond code page 850, one
// beyond the Basic Multilingual Plane and one made to break out of shell
// quoting (make_disk.sh, tree "unicode"), through the unattended command:
// the long-name copy, the list, the long-name script, and saved recoveries
// with and without their UTF-16 names. Every name is compared byte for byte
// with the manifest's UTF-8.

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <string>

#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"
#include "util/CodePage.h"

namespace fs = std::filesystem;

namespace {

RRun Run_Vellomar(const std::string& Args) {
    return Run_Program(std::string(VM_VELLOMAR) + " " + Args);
}

// Every file and directory below Root: its path relative to Root
// (directories end in "/") and the SHA-256 of a file's bytes ("dir" for a
// directory).
std::map<std::string, std::string> Tree_Of(const std::string& Root) {
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Root, ec);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), Root).string();
        if (it->is_directory())
            t[rel + "/"] = "dir";
        else
            t[rel] = Sha256_Hex(File_Bytes(it->path().string()));
    }
    return t;
}

// The tree the manifest lists, as Tree_Of gives it.
std::map<std::string, std::string> Manifest_Tree(const RDiskImage& Img) {
    std::map<std::string, std::string> t;
    for (const RDiskEntry& e : Img.Entries)
        if (!e.Deleted)
            t[e.Path] = e.IsDir ? "dir" : e.Sha256;
    return t;
}

// Files of Want that Got holds at the same path with the same bytes.
int Exact_Files(const std::map<std::string, std::string>& Got,
                const std::map<std::string, std::string>& Want) {
    int n = 0;
    for (const auto& [path, hash] : Want) {
        auto it = Got.find(path);
        n += hash != "dir" && it != Got.end() && it->second == hash;
    }
    return n;
}

int Files_Of(const std::map<std::string, std::string>& Tree) {
    int n = 0;
    for (const auto& [path, hash] : Tree)
        n += hash != "dir";
    return n;
}

// Whether a file named "pwned" stands anywhere below Dir or in the current
// directory (where the crafted name would make it).
bool Pwned(const std::string& Dir) {
    for (const auto& e : fs::recursive_directory_iterator(Dir))
        if (e.path().filename() == "pwned")
            return true;
    return fs::exists("pwned");
}

std::string Upper_Ascii(std::string S) {
    for (char& c : S)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return S;
}

// The tree of a copy without UTF-16 names: each name its 8.3 name; with
// Cased (a long-name copy) in the case its entry asks for where that is the
// whole long name ("readme.txt").
std::map<std::string, std::string> Short_Name_Tree(const RDiskImage& Img, bool Cased) {
    std::map<std::string, std::string> t;
    const auto dos = Dos_Paths(Img);
    for (const RDiskEntry& e : Img.Entries) {
        if (e.Deleted)
            continue;
        std::string rel = e.IsDir ? e.Path.substr(0, e.Path.size() - 1) : e.Path;
        std::string path;
        for (const std::string& part : dos.at(e.Path).Parts) {
            const std::size_t slash = rel.find('/');
            const std::string own = rel.substr(0, slash);
            rel = slash == std::string::npos ? "" : rel.substr(slash + 1);
            path += (path.empty() ? "" : "/") +
                    (Cased && Upper_Ascii(own) == part ? own : Cp437_To_Utf8(part));
        }
        t[e.IsDir ? path + "/" : path] = e.IsDir ? "dir" : e.Sha256;
    }
    return t;
}

TEST(UnattendedUnicode, LongNamesComeBackAsTheDiskHoldsThem) {
    std::string figures;
    // Without a FAT too: every file of this tree lies in one run, so each
    // comes back whole at its long path.
    for (const char* damage : {"fat1", "fats"}) {
        SCOPED_TRACE(damage);
        std::string why;
        const RDiskImage* img = Disk_Image(8, damage, &why, "unicode");
        if (img == nullptr)
            GTEST_SKIP() << why;
        TScratchDir dir;
        const std::string out = dir.File("out"), log = dir.File("run.log");
        const RRun r = Run_Vellomar("--recover '" + img->Path + "' --to '" + out +
                                    "' --long-names --log '" + log + "'");
        ASSERT_EQ(r.Exit, 0) << r.Err;
        const auto got = Tree_Of(out + "/ROOT");
        const auto want = Manifest_Tree(*img);
        // Nothing under a name of its own making: no name of code page 850
        // bytes, no rename left half done.
        EXPECT_EQ(got, want);
        figures += "[ figures  ] " + std::string(damage) + ": " +
                   std::to_string(Exact_Files(got, want)) + " of " +
                   std::to_string(Files_Of(want)) + " files at their exact long path\n";
        // The log names each file as it was written.
        const std::string logged = TScratchDir::Contents(log);
        for (const char* file : {"Фото/Снимок 001.jpg", "📷 camera.jpg", "Łódź €uro Œuvre ğ.txt"})
            EXPECT_NE(logged.find("Copying " + out + "/ROOT/" + file + "...\r\n"),
                      std::string::npos)
                << file;
        EXPECT_FALSE(Pwned(dir.Path));
    }
    std::cout << figures;
}

// --list shows where the copy puts each entry: with --long-names the long
// paths, without it the 8.3 paths as before; the columns after a name that
// is not ASCII stand where the others do.
TEST(UnattendedUnicode, TheListShowsThePathsOfTheCopy) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "unicode");
    if (img == nullptr)
        GTEST_SKIP() << why;
    const RRun longList = Run_Vellomar("--recover '" + img->Path + "' --list --long-names");
    const RRun shortList = Run_Vellomar("--recover '" + img->Path + "' --list");
    ASSERT_EQ(longList.Exit, 0) << longList.Err;
    ASSERT_EQ(shortList.Exit, 0) << shortList.Err;
    const auto dos = Dos_Paths(*img);
    for (const RDiskEntry& e : img->Entries) {
        SCOPED_TRACE(e.Path);
        const std::size_t at = longList.Out.find("\nROOT/" + e.Path + " ");
        ASSERT_NE(at, std::string::npos) << longList.Out;
        const std::string line =
            longList.Out.substr(at + 1, longList.Out.find('\n', at + 1) - at - 1);
        // PATH takes 60 characters, SIZE the next 11.
        const std::string size = e.IsDir ? "<DIR>" : std::to_string(e.SizeBytes);
        const std::size_t sizeEnd = line.find(" " + size + " ") + size.size() + 1;
        std::size_t chars = 0;
        for (std::size_t i = 0; i < sizeEnd; ++i)
            chars += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        EXPECT_EQ(chars, 71u) << line;
        std::string shortPath = "ROOT";
        for (const std::string& part : dos.at(e.Path).Parts)
            shortPath += "/" + Cp437_To_Utf8(part);
        EXPECT_NE(shortList.Out.find("\n" + shortPath + (e.IsDir ? "/ " : " ")), std::string::npos)
            << shortList.Out;
    }
    EXPECT_EQ(shortList.Out.find("Фото"), std::string::npos) << shortList.Out;
    const RRun help = Run_Vellomar("--help");
    EXPECT_NE(help.Out.find("PATH column where the copy puts each entry: with --long-names the "
                            "long paths"),
              std::string::npos)
        << help.Out;
    EXPECT_NE(help.Out.find("DIR/longname.sh"), std::string::npos) << help.Out;
}

// A copy under 8.3 names, then its long-name script run by the shell in the
// copy's directory: the tree is the long-name tree, the crafted name is
// renamed as it stands and runs nothing. A long name taken already keeps
// what is there; the other renames go on.
TEST(UnattendedUnicode, TheScriptGivesAShortNameCopyItsLongNames) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "unicode");
    if (img == nullptr)
        GTEST_SKIP() << why;
    const auto want = Manifest_Tree(*img);
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "one long name taken" : "all free");
        TScratchDir dir;
        const std::string out = dir.File("out");
        const RRun r = Run_Vellomar("--recover '" + img->Path + "' --to '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << r.Err;
        ASSERT_EQ(Tree_Of(out + "/ROOT"), Short_Name_Tree(*img, false));
        const std::string script = TScratchDir::Contents(out + "/longname.sh");
        EXPECT_TRUE(script.starts_with("#!/bin/sh\n")) << script;
        EXPECT_EQ(script.find("set -e"), std::string::npos) << script;
        EXPECT_NE(script.find("mv -- 'ROOT/IT_S$(~1.TXT' 'ROOT/it'\\''s $(touch pwned) `id` "
                              "$HOME.txt'\n"),
                  std::string::npos)
            << script;
        // The batch beside it is the one of the code page 850 table.
        EXPECT_NE(TScratchDir::Contents(out + "/LONGNAME.BAT")
                      .find("ren \"\\ROOT\\MIXEDC~1.TXT\" \"MiXeD Case.TXT\"\r\n"),
                  std::string::npos);
        if (taken)
            TScratchDir::Put_File(out + "/ROOT/Αλφάβητο.txt", "mine");
        const RRun sh = Run_Program("cd '" + out + "' && sh longname.sh");
        auto expected = want;
        if (taken) {
            expected["Αλφάβητο.txt"] = Sha256_Hex("mine");
            expected["________.TXT"] = want.at("Αλφάβητο.txt");
        }
        EXPECT_EQ(Tree_Of(out + "/ROOT"), expected) << sh.Err;
        EXPECT_FALSE(Pwned(dir.Path));
    }
}

// A recovery saved with its UTF-16 names copies the same long names when it
// is loaded; one of the format before them (the drive object alone, as
// earlier versions write it) still loads, and its copy has the 8.3 names.
TEST(UnattendedUnicode, SavedRecoveriesKeepTheNamesAndOlderOnesGiveShortNames) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "unicode");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string saved = dir.File("card.vel"), older = dir.File("older.vel");
    const RRun save = Run_Vellomar("--recover '" + img->Path + "' --list --save '" + saved + "'");
    ASSERT_EQ(save.Exit, 0) << save.Err;
    const std::string bytes = TScratchDir::Contents(saved);
    const std::size_t extension = bytes.rfind("VLX1");
    ASSERT_NE(extension, std::string::npos);
    TScratchDir::Put_File(older, bytes.substr(0, extension));

    const RRun loaded = Run_Vellomar("--recover '" + img->Path + "' --load '" + saved + "' --to '" +
                                     dir.File("new") + "' --long-names");
    ASSERT_EQ(loaded.Exit, 0) << loaded.Err;
    EXPECT_EQ(Tree_Of(dir.File("new/ROOT")), Manifest_Tree(*img));

    const RRun old = Run_Vellomar("--recover '" + img->Path + "' --load '" + older + "' --to '" +
                                  dir.File("old") + "' --long-names");
    ASSERT_EQ(old.Exit, 0) << old.Err;
    EXPECT_EQ(Tree_Of(dir.File("old/ROOT")), Short_Name_Tree(*img, true));
}

} // namespace
