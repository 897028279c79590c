// The recovery file commands of the full-screen program on the memory
// screen, over recoveries of real fixture images: the boxes each refusal
// shows and what it leaves on disk, a saved recovery loaded back by a later
// run, and the long-name batch.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/TDrAppTestSupport.h"
#include "nfs/LfnBatch.h"
#include "nfs/TDir.h"
#include "support/DiskImages.h"
#include "support/RecoveryFileBytes.h"
#include "support/ScratchDir.h"
#include "tv/objects/TStream.h"
#include "tv/views/TDesktop.h"
#include "ui/TActionWindow.h"
#include "ui/TDrive.h"
#include "ui/TDriveView.h"
#include "ui/TRecoveryStatus.h"

namespace {

constexpr const char* ASK_SAVE = "Save this recovery";
constexpr const char* ASK_LOAD = "Load previous recovery";
constexpr const char* ASK_LFN = "Create Long Name Batch";
constexpr const char* EXISTS = "This file already exists, continue anyway?";
constexpr const char* STORED = "Current recovery successfully stored";
constexpr const char* CAUTION =
    "***CAUTION: DO NOT WRITE THIS FILE TO THE DRIVE YOU ARE RECOVERING!";
constexpr const char* LOAD_EXPLANATION =
    "Please enter the file name of a recovery file you created in a previous run of VELL32.";
constexpr std::size_t FILE_NAME_LIMIT = 67; // characters the name boxes take

// How the user answers a box: the first unused reply whose When the box
// shows (its title or text) types Typed, then presses Key.
struct RReply {
    std::string When;
    std::string Typed;
    Word Key = kbEnter;
};

// A modal box as it waited: its title and inside, and the titles of the
// action windows on the desktop at that moment.
struct RBox {
    std::string Text;
    std::vector<std::string> Windows;
};

// S without blanks and line ends, so that a wrapped text compares with its
// one-line form.
std::string Solid(const std::string& S) {
    std::string r;
    for (char c : S)
        if (c != ' ' && c != '\n')
            r += c;
    return r;
}

bool Has(const std::string& Text, const std::string& Part) {
    return Solid(Text).find(Solid(Part)) != std::string::npos;
}

// The directory nodes below D, depth first: path and group.
void Walk(const TDir& D, const std::string& Path, std::vector<std::string>& Out) {
    const std::string here = Path + D.Name;
    Out.push_back(here + " " + std::to_string(D.ID));
    for (int i = 0; i < D.Count(); ++i)
        if (const auto* sub = dynamic_cast<const TDir*>(D.At(i)))
            Walk(*sub, here + "\\", Out);
}

std::vector<std::string> Tree(const TDrive& D) {
    std::vector<std::string> out;
    if (D.Nfs != nullptr && D.Nfs->Files != nullptr)
        Walk(*D.Nfs->Files, "", out);
    return out;
}

// Bytes of the file Path from byte At on.
std::string Bytes_At(const std::string& Path, std::uint64_t At, std::size_t Count) {
    std::ifstream in(Path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(At));
    std::string r(Count, '\0');
    in.read(r.data(), static_cast<std::streamsize>(Count));
    return in ? r : "";
}

// What a saving run knew of its recovery.
struct RSaved {
    std::string File;
    Longint TotalSectors = 0;
    std::vector<std::string> Tree;
    RAskCopyDaten CopyOptions;
};

class TDrAppRecoveryFileTest : public TDrAppTest {
protected:
    // Runs the started application: each of Commands is queued once the
    // application is on top again (BeforeCommand, when set, sees it first);
    // each box on top is answered from Replies, any other one with Esc, and
    // recorded in Boxes. At the end Alt+X (No to the save question the quit
    // may ask). Action windows are recorded in Opened, by title, with the
    // bounds they were first seen at.
    void Play(const std::vector<Word>& Commands, const std::vector<RReply>& Replies) {
        Boxes.clear();
        Opened.clear();
        std::size_t next = 0;
        std::vector<bool> used(Replies.size(), false);
        bool quit = false;
        // The idle pass also runs inside a command (an action window that
        // gains or loses the focus calls it) and while a closed box is being
        // taken down; input queued there would reach the wrong view. So an
        // empty queue first gets an empty event: the idle pass that follows
        // taking it is the event loop's own, and only that one acts.
        bool armed = false;
        App->OnUpdate = [&] { Action_Windows(); };
        App->OnIdle = [&] {
            if (Screen.Pending() > 0)
                return;
            if (!armed) {
                armed = true;
                Screen.PutEvent(TEvent{});
                return;
            }
            armed = false;
            TView* top = App->TopView();
            if (top != App.get() && top != nullptr) {
                auto* w = dynamic_cast<TWindow*>(top);
                const std::string text = (w != nullptr ? w->Title + " | " : "") + Top_Text();
                if (Has(text, "Do you want to save the current recovery?")) {
                    Screen.PutKey(kbAltN);
                    return;
                }
                Boxes.push_back({text, Action_Windows()});
                for (std::size_t i = 0; i < Replies.size(); ++i)
                    if (!used[i] && Has(text, Replies[i].When)) {
                        used[i] = true;
                        Screen.PutText(Replies[i].Typed);
                        Screen.PutKey(Replies[i].Key);
                        return;
                    }
                Screen.PutKey(kbEsc);
            } else if (next < Commands.size()) {
                if (BeforeCommand)
                    BeforeCommand(Commands[next]);
                Screen.PutCommand(Commands[next++]);
            } else if (!quit) {
                quit = true;
                Screen.PutKey(kbAltX);
            }
        };
        App->Run();
        EXPECT_EQ(App->Starved, 0);
        EXPECT_TRUE(Action_Windows().empty()) << "an action window stayed on the desktop";
        App->OnIdle = nullptr;
        App->OnUpdate = nullptr;
    }

    // The titles of the action windows on the desktop now (recorded in
    // Opened).
    std::vector<std::string> Action_Windows() {
        std::vector<std::string> titles;
        App->Desktop->ForEach([&](TView* p) {
            if (auto* w = dynamic_cast<TActionWindow*>(p)) {
                titles.push_back(w->Title);
                Opened.emplace(w->Title, w->GetBounds());
            }
        });
        return titles;
    }

    // The boxes were Want (a text each shows), in this order; a name box
    // also shows its explanation and label.
    void Expect_Boxes(const std::vector<std::string>& Want, const std::string& What) const {
        std::string seen;
        for (const RBox& b : Boxes)
            seen += "\n  [" + b.Text + "]";
        ASSERT_EQ(Boxes.size(), Want.size()) << What << seen;
        const std::map<std::string, std::string> explained = {
            {ASK_SAVE, CAUTION}, {ASK_LFN, CAUTION}, {ASK_LOAD, LOAD_EXPLANATION}};
        for (std::size_t i = 0; i < Want.size(); ++i) {
            EXPECT_TRUE(Has(Boxes[i].Text, Want[i])) << What << ": box " << i << seen;
            auto e = explained.find(Want[i]);
            if (e != explained.end()) {
                EXPECT_TRUE(Has(Boxes[i].Text, e->second)) << What << seen;
                EXPECT_TRUE(Has(Boxes[i].Text, "File name:")) << What << seen;
            }
        }
    }

    // A recovery of Img by the program (automatic identification), saved
    // to Dir/card.vel with copy options of its own; the application is gone
    // afterwards.
    RSaved Save_Recovery(const RDiskImage& Img, const TScratchDir& Dir) {
        RSaved s;
        s.File = Dir.File("card.vel");
        Start(Img.Path);
        BeforeCommand = [&](Word C) {
            if (C != cmSaveRecovery || App->Drive == nullptr)
                return;
            App->Drive->CopyOptions.Dest = "/mnt/rescue/";
            App->Drive->CopyOptions.FileMask = "*.TXT";
            App->Drive->CopyOptions.Options = 0;
        };
        Play({cmStartRecovery, cmSaveRecovery}, {{ASK_SAVE, s.File}, {STORED, ""}});
        BeforeCommand = nullptr;
        EXPECT_TRUE(TScratchDir::Contents(s.File).starts_with("VELL32"));
        if (App->Drive != nullptr) {
            s.TotalSectors = App->Drive->TotalSectors;
            s.Tree = Tree(*App->Drive);
            s.CopyOptions = App->Drive->CopyOptions;
        }
        App.reset();
        return s;
    }

    // One file command as a user gives it: a file Before at Name (when
    // given; an earlier one removed unless Keep), a new program for Disk,
    // a recovery first when Recovered, then Command answered from Replies.
    // False, with nothing run, for a kept file this user cannot write.
    bool Play_File_Command(const std::string& Disk, Word Command, bool Recovered,
                           const std::string& Name, const char* Before, bool Keep,
                           const std::vector<RReply>& Replies) {
        if (Keep && access(Name.c_str(), W_OK) != 0)
            return false;
        if (!Keep)
            std::filesystem::remove(Name);
        if (Before != nullptr)
            TScratchDir::Put_File(Name, Before);
        Start(Disk);
        std::vector<Word> commands;
        if (Recovered)
            commands.push_back(cmStartRecovery);
        commands.push_back(Command);
        Play(commands, Replies);
        return true;
    }

    std::vector<RBox> Boxes;
    std::map<std::string, TRect> Opened;
    std::function<void(Word)> BeforeCommand;
};

// The centred 60 x 10 window on the 80 x 23 desktop.
const TRect CENTRED(10, 6, 70, 16);

TEST_F(TDrAppRecoveryFileTest, SaveTellsEachOutcomeAndLeavesWhatItSays) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    enum class EFile { Absent, Untouched, Saved, Device };
    struct RCase {
        const char* What;
        bool Recovered;     // a recovery runs before the save
        std::string Name;   // typed into the name box
        const char* Before; // contents of a file there already; nullptr: none
        std::vector<RReply> Replies;
        std::vector<std::string> Boxes;
        bool Windowed; // "Save Recovery" is open under the last box
        EFile File;
    };
    const std::string name = dir.File("card.vel");
    const std::string missing = dir.File("none/card.vel");
    ASSERT_LE(missing.size(), FILE_NAME_LIMIT) << "the scratch directory's path is too long";
    const RCase cases[] = {
        {"no drive object", false, name, nullptr, {}, {}, false, EFile::Absent},
        {"name box cancelled",
         true,
         name,
         nullptr,
         {{ASK_SAVE, "", kbEsc}},
         {ASK_SAVE},
         false,
         EFile::Absent},
        {"No to replacing",
         true,
         name,
         "keep me\r\n",
         {{ASK_SAVE, name}, {EXISTS, "", kbAltN}},
         {ASK_SAVE, EXISTS},
         false,
         EFile::Untouched},
        {"Yes to replacing",
         true,
         name,
         "old",
         {{ASK_SAVE, name}, {EXISTS, "", kbAltY}, {STORED, ""}},
         {ASK_SAVE, EXISTS, STORED},
         true,
         EFile::Saved},
        {"missing directory",
         true,
         missing,
         nullptr,
         {{ASK_SAVE, missing}},
         {ASK_SAVE, "Error (" + std::to_string(stInitError) + ",3) initializing file " + missing},
         false,
         EFile::Absent},
        {"full disk",
         true,
         "/dev/full",
         nullptr,
         {{ASK_SAVE, "/dev/full"}, {EXISTS, "", kbAltY}},
         {ASK_SAVE, EXISTS, "Error (" + std::to_string(stWriteError) + ",128) writing file /dev/full"},
         true,
         EFile::Device},
        {"new file",
         true,
         name,
         nullptr,
         {{ASK_SAVE, name}, {STORED, ""}},
         {ASK_SAVE, STORED},
         true,
         EFile::Saved},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (!Play_File_Command(img->Path, cmSaveRecovery, c.Recovered, c.Name, c.Before,
                               c.File == EFile::Device, c.Replies))
            continue;
        Expect_Boxes(c.Boxes, c.What);
        if (!Boxes.empty()) {
            const std::vector<std::string>& under = Boxes.back().Windows;
            EXPECT_EQ(under.size() == 1 && under[0] == "Save Recovery", c.Windowed);
        }
        if (c.Windowed) {
            ASSERT_EQ(Opened.count("Save Recovery"), 1u);
            EXPECT_EQ(Opened["Save Recovery"], CENTRED);
        }
        const std::string bytes = c.File == EFile::Device ? "" : TScratchDir::Contents(c.Name);
        switch (c.File) {
        case EFile::Device:
            break;
        case EFile::Absent:
            EXPECT_FALSE(std::filesystem::exists(c.Name));
            break;
        case EFile::Untouched:
            EXPECT_EQ(bytes, c.Before);
            break;
        case EFile::Saved:
            EXPECT_TRUE(bytes.starts_with(std::string("VELL32\xDC\x05", 8))) << bytes.substr(0, 8);
            break;
        }
        App.reset();
    }
}

TEST_F(TDrAppRecoveryFileTest, LoadRefusesWhatDoesNotFitAndKeepsNoDrive) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    const RDiskImage* other = img != nullptr ? Disk_Image(16, "fat1", &why) : nullptr;
    if (other == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string good = TScratchDir::Contents(Save_Recovery(*img, dir).File);
    ASSERT_GT(good.size(), 16u);
    std::string oneOff = good;
    oneOff[3] = 'X';
    const std::string file = dir.File("case.vel");
    ASSERT_LE(file.size(), FILE_NAME_LIMIT);
    struct RCase {
        const char* What;
        const RDiskImage* Disk; // nullptr: no disk, so no drive box
        bool Missing;           // no file of that name
        std::string Bytes;      // else the file's contents
        std::vector<RReply> Replies;
        std::vector<std::string> Boxes;
        bool Logged; // a new log was started
    };
    const RCase cases[] = {
        {"no drive box", nullptr, false, good, {}, {"No drive selected"}, false},
        {"name box cancelled", img, false, good, {{ASK_LOAD, "", kbEsc}}, {ASK_LOAD}, false},
        {"missing file",
         img,
         true,
         "",
         {{ASK_LOAD, file}},
         {ASK_LOAD, "File does not exist."},
         false},
        {"one character of the signature",
         img,
         false,
         oneOff,
         {{ASK_LOAD, file}},
         {ASK_LOAD, "This is not a VELL32 recovery file!"},
         false},
        {"truncated",
         img,
         false,
         good.substr(0, good.size() / 2),
         {{ASK_LOAD, file}},
         {ASK_LOAD, "Loading of previous recovery failed!"},
         true},
        {"a bit of a chain's link flipped",
         img,
         false,
         With_Chain_Link_Flipped(good),
         {{ASK_LOAD, file}},
         {ASK_LOAD, "The recovery file is damaged"},
         true},
        {"another disk size",
         other,
         false,
         good,
         {{ASK_LOAD, file}},
         {ASK_LOAD,
          "ERROR: The parameters of the selected drive are different from the previous recovery"},
         true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove(file);
        if (!c.Missing)
            TScratchDir::Put_File(file, c.Bytes);
        const std::string log =
            dir.File(std::string("load-") + std::to_string(&c - cases) + ".log");
        Start(c.Disk != nullptr ? c.Disk->Path : "");
        App->DrOptions.LogFileName = log;
        Play({cmLoadRecovery}, c.Replies);
        Expect_Boxes(c.Boxes, c.What);
        EXPECT_EQ(App->Drive, nullptr);
        // The loading window is gone before its failure is told.
        for (const RBox& b : Boxes)
            EXPECT_TRUE(b.Windows.empty()) << b.Text;
        EXPECT_EQ(Opened.count("Load Recovery"), c.Logged ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(log), c.Logged);
        // Nothing was loaded: a recovery may still be started or loaded.
        EXPECT_EQ(TView::CommandEnabled(cmStartRecovery), c.Disk != nullptr);
        EXPECT_EQ(TView::CommandEnabled(cmLoadRecovery), c.Disk != nullptr);
        App.reset();
    }
}

// A later run over the same disk gets the saved recovery back: the same
// size, tree and copy options, attached to the disk of the current box.
TEST_F(TDrAppRecoveryFileTest, LoadInALaterRunGivesTheSavedRecoveryBack) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const RSaved saved = Save_Recovery(*img, dir);
    ASSERT_FALSE(saved.Tree.empty());
    ASSERT_LE(saved.File.size(), FILE_NAME_LIMIT);

    Start(std::vector<std::string>{img->Path, img->Path});
    App->DrOptions.LogFileName = dir.File("load.log");
    ASSERT_EQ(App->Get_Current_Drive_View(), 128);
    Play({cmLoadRecovery}, {{ASK_LOAD, saved.File}});
    Expect_Boxes({ASK_LOAD}, "load");
    ASSERT_NE(App->Drive, nullptr);
    const TDrive& d = *App->Drive;
    EXPECT_EQ(d.Drive, 128);
    EXPECT_EQ(d.TotalSectors, saved.TotalSectors);
    EXPECT_EQ(Tree(d), saved.Tree);
    EXPECT_EQ(d.CopyOptions.Dest, saved.CopyOptions.Dest);
    EXPECT_EQ(d.CopyOptions.FileMask, saved.CopyOptions.FileMask);
    EXPECT_EQ(d.CopyOptions.Options, saved.CopyOptions.Options);
    EXPECT_EQ(d.CopyOptions.FileMask, "*.TXT");
    EXPECT_EQ(App->RecoveryStatus->Status, 1024); // DONE
    EXPECT_FALSE(TView::CommandEnabled(cmStartRecovery));
    EXPECT_FALSE(TView::CommandEnabled(cmLoadRecovery));
    // In the place of the recovery steps of drive 128.
    ASSERT_EQ(Opened.count("Load Recovery"), 1u);
    EXPECT_EQ(Opened["Load Recovery"], TRect(0, 13, 61, 22));
    // The other disk's box is out of play, as after a started recovery.
    App->Desktop->ForEach([&](TView* p) {
        if (auto* box = dynamic_cast<TDriveView*>(p)) {
            EXPECT_EQ(box->GetState(sfDisabled), box->DrvNo != 128) << box->DrvNo;
        }
    });
    // The disk is attached: the root directory reads as on the image.
    App->Drive->Get_Cluster(static_cast<Longint>(img->RootCluster));
    const std::size_t clusterBytes = std::size_t{img->SectorsPerCluster} * img->BytesPerSector;
    ASSERT_GE(App->Drive->BufSize, clusterBytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(App->Drive->Buf.get()), clusterBytes),
              Bytes_At(img->Path, img->Cluster_Sector(img->RootCluster) * img->BytesPerSector,
                       clusterBytes));
    // A new log, from the loading on.
    const std::string log = TScratchDir::Contents(dir.File("load.log"));
    EXPECT_TRUE(log.starts_with("LOG STARTED AT ")) << log.substr(0, 80);
    const std::size_t loading = log.find("\r\nLoading drive...\r\n");
    const std::size_t creating = log.find("\r\nCreating virtual drive (please wait)...\r\n");
    EXPECT_NE(loading, std::string::npos);
    EXPECT_NE(creating, std::string::npos);
    EXPECT_LT(loading, creating);
}

TEST_F(TDrAppRecoveryFileTest, LongNameBatchHasTheHeadAndARenPerLongName) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string name = dir.File("LONGNAME.BAT");
    const std::string missing = dir.File("none/LONGNAME.BAT");
    ASSERT_LE(missing.size(), FILE_NAME_LIMIT);
    enum class EFile { Absent, Untouched, HeadOnly, Renames, Device };
    struct RCase {
        const char* What;
        bool Recovered;
        std::string Name;
        const char* Before;
        std::vector<RReply> Replies;
        std::vector<std::string> Boxes;
        EFile File;
    };
    const RCase cases[] = {
        {"missing directory",
         true,
         missing,
         nullptr,
         {{ASK_LFN, missing}},
         {ASK_LFN, "Error 3 creating file " + missing},
         EFile::Absent},
        {"No to replacing",
         true,
         name,
         "keep me",
         {{ASK_LFN, name}, {EXISTS, "", kbAltN}},
         {ASK_LFN, EXISTS},
         EFile::Untouched},
        {"full disk",
         true,
         "/dev/full",
         nullptr,
         {{ASK_LFN, "/dev/full"}, {EXISTS, "", kbAltY}},
         {ASK_LFN, EXISTS, "Error 128 creating file /dev/full"},  // 100 + ENOSPC
         EFile::Device},
        {"no drive object", false, name, nullptr, {{ASK_LFN, name}}, {ASK_LFN}, EFile::HeadOnly},
        {"recovered",
         true,
         name,
         "old",
         {{ASK_LFN, name}, {EXISTS, "", kbAltY}},
         {ASK_LFN, EXISTS},
         EFile::Renames},
    };
    const std::array<std::string, 4> head = Lfn_Batch_Head("", "");
    // The first line up to its date and time.
    const std::string stamp = head[0].substr(0, head[0].size() - 1);
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (!Play_File_Command(img->Path, cmCreateLFN, c.Recovered, c.Name, c.Before,
                               c.File == EFile::Device, c.Replies))
            continue;
        Expect_Boxes(c.Boxes, c.What);
        const bool written = c.File == EFile::HeadOnly || c.File == EFile::Renames;
        EXPECT_EQ(Opened.count("Creating Long File Name Batch"), written ? 1u : 0u);
        if (written) {
            EXPECT_EQ(Opened["Creating Long File Name Batch"], CENTRED);
        }
        if (c.File == EFile::Device)
            continue;
        const std::string bat = TScratchDir::Contents(c.Name);
        if (c.File == EFile::Absent) {
            EXPECT_FALSE(std::filesystem::exists(c.Name));
        }
        if (c.File == EFile::Untouched) {
            EXPECT_EQ(bat, c.Before);
        }
        if (written) {
            // The first line carries the date and time of day.
            const std::size_t first = bat.find("\r\n");
            ASSERT_NE(first, std::string::npos) << bat;
            EXPECT_TRUE(bat.starts_with(stamp)) << bat.substr(0, first);
            EXPECT_EQ(bat.substr(first + 2, head[1].size() + head[2].size() + head[3].size() + 6),
                      head[1] + "\r\n" + head[2] + "\r\n" + head[3] + "\r\n");
            if (c.File == EFile::HeadOnly) {
                EXPECT_EQ(bat.size(),
                          first + 2 + head[1].size() + head[2].size() + head[3].size() + 6);
            }
        }
        if (c.File == EFile::Renames) {
            // Every live entry whose short name stands for a long one, where
            // both are plain ASCII (the batch is in code page 850).
            int renames = 0;
            for (const auto& [path, dos] : Dos_Paths(*img)) {
                const RDiskEntry* e = img->Find(path);
                std::string shortPath = "\\ROOT";
                for (const std::string& p : dos.Parts)
                    shortPath += "\\" + p;
                std::string longName = path;
                if (longName.ends_with("/"))
                    longName.pop_back();
                longName = longName.substr(longName.find_last_of('/') + 1);
                const bool ascii = std::all_of(path.begin(), path.end(),
                                               [](char ch) { return (ch & 0x80) == 0; }) &&
                                   std::all_of(shortPath.begin(), shortPath.end(),
                                               [](char ch) { return (ch & 0x80) == 0; });
                if (e == nullptr || e->Clusters.empty() || !ascii ||
                    dos.Parts.back().find('~') == std::string::npos)
                    continue;
                ++renames;
                EXPECT_NE(bat.find("ren \"" + shortPath + "\" \"" + longName + "\"\r\n"),
                          std::string::npos)
                    << path;
            }
            EXPECT_GT(renames, 100); // the ledger alone has 180
        }
        App.reset();
    }
    // A batch the disk takes only in part (a file size limit stands for a
    // full disk): told with the system's reason, not closed in silence.
    {
        SCOPED_TRACE("cut short");
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        BeforeCommand = [&](Word C) {
            if (C != cmCreateLFN)
                return;
            struct rlimit small = old;
            small.rlim_cur = 512;
            setrlimit(RLIMIT_FSIZE, &small);
        };
        const bool played = Play_File_Command(img->Path, cmCreateLFN, true, name, nullptr, false,
                                              {{ASK_LFN, name}});
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        BeforeCommand = nullptr;
        ASSERT_TRUE(played);
        Expect_Boxes({ASK_LFN, "Error writing file " + name + ": File too large"}, "cut short");
        EXPECT_EQ(std::filesystem::file_size(name), 512u);
        App.reset();
    }
}

// Neither the recovery nor the batch is ever written over the disk being
// recovered, whatever the user answers.
TEST_F(TDrAppRecoveryFileTest, NothingIsSavedOntoTheDiskBeingRecovered) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string disk = Private_Copy(*img, dir.File("card.img"));
    ASSERT_NE(disk, "");
    const std::string before = Data_Digest(disk);
    for (const auto& [command, ask] : {std::pair{cmSaveRecovery, ASK_SAVE}, {cmCreateLFN, ASK_LFN}}) {
        SCOPED_TRACE(ask);
        ASSERT_TRUE(Play_File_Command(disk, command, true, disk, nullptr, true,
                                      {{ask, disk}, {EXISTS, "", kbAltY}}));
        Expect_Boxes({ask, disk + " lies on the disk being recovered, not written"}, ask);
        EXPECT_EQ(Data_Digest(disk), before);
        App.reset();
    }
}

// Names are typed in code page 437, as the screen shows them; the files get
// their UTF-8 names, and a box shows the name as it was typed.
TEST_F(TDrAppRecoveryFileTest, TypedNamesBecomeUtf8FileNames) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string typed = dir.File("r\x82" "cup.vel"), file = dir.File("r\xC3\xA9" "cup.vel");
    ASSERT_TRUE(Play_File_Command(img->Path, cmSaveRecovery, true, file, nullptr, false,
                                  {{ASK_SAVE, typed}, {STORED, ""}}));
    Expect_Boxes({ASK_SAVE, STORED}, "saved");
    EXPECT_TRUE(TScratchDir::Contents(file).starts_with("VELL32"));
    App.reset();

    const std::string missing = dir.File("d\x82j\x85/x.bat");
    ASSERT_TRUE(Play_File_Command(img->Path, cmCreateLFN, true, dir.File("unused"), nullptr, false,
                                  {{ASK_LFN, missing}}));
    // The screen's text is read back as UTF-8.
    Expect_Boxes({ASK_LFN, "Error 3 creating file " + dir.File("d\xC3\xA9j\xC3\xA0/x.bat")},
                 "missing directory");
}

} // namespace
