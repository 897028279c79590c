// The virtual drive on the memory screen over a hand-made new file system:
// the window, the outline and the file list that follows its focus, the
// information dialog, viewing a file as hex and copying through the copy
// options dialog.

#include "ui/TVirtualDrive.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "nfs/OWalkControl.h"
#include "support/HeapLimitGuard.h"
#include "support/NfsVolume.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/views/TInputLine.h"
#include "ui/TAskCopyDlg.h"
#include "ui/TDateiInfo.h"
#include "ui/TDateiListbox.h"
#include "ui/TDirOutline.h"
#include "ui/TDrive.h"
#include "ui/THexViewer.h"
#include "ui/THexWindow.h"
#include "ui/UiTestSupport.h"
#include "util/Heap.h"

namespace {

using TDriveVolume = TNfsVolumeOf<TDrive>;

// ROOT with README.TXT (3000 bytes, clusters 20, 21), BIG.BIN (70,000
// bytes, 30..64), a file whose start cluster is beyond the volume, and two
// directories: SUB (cluster 10) with A.TXT (cluster 70) and SEVEN.DAT
// (seven clusters 80..86, the last one open), and EMPTY (cluster 11).
class VirtualDriveTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WalkControl.Reset();
        TDrive& d = *V.D;
        d.ConsoleIn = nullptr;
        d.ConsoleOut = nullptr;
        V.Root();
        V.File(Make_File("SUB        ", 10, 0, faDirectory), 0, {10});
        V.File(Make_File("EMPTY      ", 11, 0, faDirectory), 0, {11});
        V.File(Make_File("README  TXT", 20, 3000), 0, {20, 21});
        std::vector<Longint> big;
        for (Longint c = 30; c <= 64; ++c)
            big.push_back(c);
        V.File(Make_File("BIG     BIN", 30, 70000), 0, big);
        TVerzEintrag far(Make_File("FAR     DAT", 0x1234567, 10).data());
        V.Raw_File(far, 0, {});
        V.File(Make_File("A       TXT", 70, 100), 10, {70});
        V.File(Make_File("SEVEN   DAT", 80, 7 * 2048 - 5), 10, {80, 81, 82, 83, 84, 85, 86});
        d.Nfs->Fat->PutEntry(86, FAT_OPEN_END);
        d.Nfs->LFN->Add_LFN(20, "Read me first.txt");
        V.Sorted();
        d.Nfs->Create_Dir_Tree(-1, "", d.Nfs->Files);
        ASSERT_NE(d.Nfs->Files, nullptr);
    }
    TVirtualDrive* Open() {
        V.D->Show_Virtual_Drive(false);
        auto* w = dynamic_cast<TVirtualDrive*>(TProgram::Desktop->Current);
        App->Redraw();
        return w;
    }
    // The names the file list shows, in order.
    static std::vector<std::string> Names(TVirtualDrive* W) {
        std::vector<std::string> n;
        TCollection* l = W->FileList->List;
        for (int i = 0; l != nullptr && i < l->Count(); ++i)
            n.push_back(dynamic_cast<TVerzEintrag*>(l->At(i))->GetFullName());
        return n;
    }
    std::unique_ptr<TVerzEintrag> Entry(Longint Group, const std::string& FullName) {
        std::unique_ptr<TCollection> l = V.D->Get_File_List(Group);
        for (int i = 0; i < l->Count(); ++i) {
            auto* e = dynamic_cast<TVerzEintrag*>(l->At(i));
            if (e->GetFullName() == FullName)
                return std::make_unique<TVerzEintrag>(*e);
        }
        return nullptr;
    }
    bool Shows(const std::string& Text) const {
        return Screen.Snapshot().find(Text) != std::string::npos;
    }
    // Answers every modal view that waits for input with the next group of
    // Keys (plain characters as text), after keeping the screen it showed.
    void Answer(std::vector<std::vector<Word>> Keys) {
        Answers = std::move(Keys);
        Seen.clear();
        App->OnIdle = [this] {
            // An action window runs the idle pass while a box is still being
            // put on the desktop: wait until it is there.
            TView* top = App->TopView();
            if (top == App.get() || top->Owner == nullptr || Seen.size() >= Answers.size())
                return;
            Seen.push_back(Screen.Snapshot());
            for (Word k : Answers[Seen.size() - 1])
                if (k < 0x100)
                    Screen.PutText(std::string(1, static_cast<char>(k)));
                else
                    Screen.PutKey(k);
        };
    }
    // The row of the desktop whose text holds Text; "" when none does.
    std::string RowWith(const std::string& Text) const {
        for (int y = 0; y < 23; ++y)
            if (DeskRow(y, 0, 80).find(Text) != std::string::npos)
                return DeskRow(y, 0, 80);
        return {};
    }
    std::vector<std::vector<Word>> Answers;
    std::vector<std::string> Seen; // the screens the modal views showed

    TTestHost Host;
    TDriveVolume V;
    TScratchDir Dir;
};

TEST_F(VirtualDriveTest, WindowShowsTheWholeTreeAndTheFilesOfTheFocusedDirectory) {
    TVirtualDrive* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Flags, wfZoom); // zoom only: no move, resize or close
    EXPECT_EQ(w->Size.X, 80);
    EXPECT_EQ(w->Size.Y, 23);
    EXPECT_NE(DeskRow(0, 0, 80).find("Virtual Drive"), std::string::npos) << DeskRow(0, 0, 80);
    // Expanded from the start; "-" cannot collapse it.
    EXPECT_EQ(w->Outline->GetFocusedNode()->Name, "ROOT");
    Screen.PutText("-");
    App->RunQueued();
    // Sub-directories by name, whatever order the tree was built in.
    EXPECT_NE(DeskRow(2, 1, 26).find("EMPTY"), std::string::npos) << DeskRow(2, 1, 26);
    EXPECT_NE(DeskRow(3, 1, 26).find("SUB"), std::string::npos) << DeskRow(3, 1, 26);
    // The root's entries: long entry and the start cluster in six digits.
    std::vector<std::string> names = Names(w);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIG.BIN", "EMPTY", "FAR.DAT", "README.TXT", "SUB"}));
    // Long entry, then the start cluster in six digits, its last six only.
    EXPECT_NE(RowWith("README.TXT").find("README.TXT        3000 05.03.98 14:22 a_____000014"),
              std::string::npos)
        << RowWith("README.TXT");
    EXPECT_NE(RowWith("SUB         <DIR>      05.03.98 14:22 _d____00000A"), "")
        << Screen.Snapshot();
    EXPECT_NE(RowWith("FAR.DAT").find("a_____234567"), std::string::npos) << RowWith("FAR.DAT");
}

TEST_F(VirtualDriveTest, FileListIsReloadedExactlyWhenTheFocusedLineChanges) {
    TVirtualDrive* w = Open();
    ASSERT_NE(w, nullptr);
    struct Step {
        Word Key;
        const char* Dir;
        bool Reloaded;
    } steps[] = {
        {kbDown, "EMPTY", true}, {kbDown, "SUB", true},     {kbDown, "SUB", false},
        {kbUp, "EMPTY", true},   {kbCtrlPgUp, "ROOT", true}, {kbUp, "ROOT", false},
    };
    // A marker list in the box shows whether the outline replaced it (a new
    // list may well come at the old one's address).
    auto marked = [&] {
        auto* c = new TCollection(1, 1);
        c->Insert(new TStrItem("marker"));
        w->FileList->NewList(c);
    };
    auto reloaded = [&] {
        TCollection* l = w->FileList->List;
        return l == nullptr || l->Count() == 0 || dynamic_cast<TStrItem*>(l->At(0)) == nullptr;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Dir);
        marked();
        Screen.PutKey(s.Key);
        App->RunQueued();
        EXPECT_EQ(w->Outline->GetFocusedNode()->Name, s.Dir);
        EXPECT_EQ(reloaded(), s.Reloaded);
    }
    Screen.PutKey(kbDown);
    Screen.PutKey(kbDown);
    App->RunQueued();
    std::vector<std::string> names = Names(w);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "SEVEN.DAT"}));
    EXPECT_NE(RowWith("A.TXT"), "") << Screen.Snapshot();
    // Going to the list and back gives the tree the focus again without
    // changing its line: the list stays.
    marked();
    Screen.PutKey(kbTab);
    Screen.PutKey(kbShiftTab);
    App->RunQueued();
    EXPECT_EQ(w->Outline, w->Current);
    EXPECT_FALSE(reloaded());
    // A click on a line focuses it; the release loads its list.
    TPoint line = w->Outline->MakeGlobal({1, 1});
    Screen.PutClick(line);
    App->RunQueued();
    EXPECT_EQ(w->Outline->GetFocusedNode()->Name, "EMPTY");
    EXPECT_TRUE(Names(w).empty());
}

TEST_F(VirtualDriveTest, InformationReportListsTheChainSixClustersALine) {
    struct Case {
        Longint Group;
        const char* Name;
        std::vector<std::string> Lines;
    } cases[] = {
        {0,
         "README.TXT",
         {"Attributes:     a_____", "Date:           05.03.98", "Time:           14:22:10",
          "Length:               3000 (x00000BB8)", "Start:                  20 (x00000014)",
          "Group:                   0 (x00000000)", "Id:                     20 (x00000014)",
          "Long file name: \"Read me first.txt\"", "Methode:     ",
          "How found:      not completed", "Contents:       complete", "Chaining:",
          "00000014\xC4" "00000015\xC4\xB3"}},
        // Whole, though its chain has no end mark.
        {10,
         "SEVEN.DAT",
         {"Long file name: (none)", "Contents:       complete", "Chaining:",
          "00000050\xC4" "00000051\xC4" "00000052\xC4" "00000053\xC4" "00000054\xC4" "00000055\xC4",
          "00000056\xC4?"}},
        {0,
         "FAR.DAT",
         {"Contents:       incomplete, the chain holds 0 of 10 bytes", "Chaining:  <none>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TVerzEintrag> e = Entry(c.Group, c.Name);
        ASSERT_NE(e, nullptr);
        const std::string report = Datei_Info_Report(*V.D, *e);
        std::vector<std::string> lines;
        for (std::size_t from = 0;;) {
            std::size_t end = report.find("\r\n", from);
            lines.push_back(report.substr(from, end - from));
            if (end == std::string::npos)
                break;
            from = end + 2;
        }
        // The expected lines appear in this order, the last ones last.
        std::size_t at = 0;
        for (const std::string& l : c.Lines) {
            while (at < lines.size() && lines[at].rfind(l, 0) != 0)
                ++at;
            ASSERT_LT(at, lines.size()) << "missing: " << l << "\n" << report;
        }
        EXPECT_EQ(lines.back(), c.Lines.back());
    }
}

TEST_F(VirtualDriveTest, EnterOnAFileOpensItsInformationDialog) {
    TVirtualDrive* w = Open();
    ASSERT_NE(w, nullptr);
    Answer({{kbEsc}});
    Screen.PutKey(kbTab); // to the file list
    const int readme = [&] {
        for (int i = 0;; ++i)
            if (Names(w).at(static_cast<std::size_t>(i)) == "README.TXT")
                return i;
    }();
    for (int i = 0; i < readme; ++i)
        Screen.PutKey(kbDown);
    Screen.PutKey(kbEnter);
    App->RunQueued();
    ASSERT_EQ(Seen.size(), 1u);
    const std::string seen = Seen[0];
    EXPECT_NE(seen.find("README.TXT"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Length:               3000 (x00000BB8)"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Long file name: \"Read me first.txt\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("Ok"), std::string::npos) << seen;
    EXPECT_EQ(TProgram::Desktop->Current, w) << "the dialog closed";
}

TEST_F(VirtualDriveTest, ViewFileCutsAt65280BytesAndReadsDirectoriesWhole) {
    struct Case {
        Longint Group;
        const char* Name;
        Longint Bytes; // the block the viewer gets; -1: no window
        const char* Box;
    } cases[] = {
        {0, "BIG.BIN", 65280, "File is larger than 64k.  Display"}, // the box breaks the line
        {0, "README.TXT", 3000, ""},
        {0, "SUB", 2048, ""}, // length 0: its one cluster
        {0, "FAR.DAT", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TVerzEintrag> e = Entry(c.Group, c.Name);
        ASSERT_NE(e, nullptr);
        Answer({{kbEnter}});
        TView* before = TProgram::Desktop->Current;
        V.D->View_File(e.get());
        auto* hex = dynamic_cast<THexWindow*>(TProgram::Desktop->Current);
        if (*c.Box != '\0') {
            ASSERT_EQ(Seen.size(), 1u);
            EXPECT_NE(Seen[0].find(c.Box), std::string::npos) << Seen[0];
        } else {
            EXPECT_TRUE(Seen.empty());
        }
        if (c.Bytes < 0) {
            EXPECT_EQ(TProgram::Desktop->Current, before);
            continue;
        }
        ASSERT_NE(hex, nullptr);
        EXPECT_EQ(hex->Interior->BufSize, c.Bytes);
        // The block holds the file's clusters in chain order.
        const std::string want =
            c.Bytes == 2048 ? TDriveVolume::Expected({10}, 2048)
                            : TDriveVolume::Expected(c.Bytes == 3000 ? std::vector<Longint>{20, 21}
                                                                     : std::vector<Longint>{30, 31, 32,
                                                                                            33, 34, 35, 36,
                                                                                            37, 38, 39, 40,
                                                                                            41, 42, 43, 44,
                                                                                            45, 46, 47, 48,
                                                                                            49, 50, 51, 52,
                                                                                            53, 54, 55, 56,
                                                                                            57, 58, 59, 60,
                                                                                            61, 62},
                                                     static_cast<std::size_t>(c.Bytes));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(hex->Interior->FileBuf.get()),
                              static_cast<std::size_t>(c.Bytes)),
                  want);
        EXPECT_NE(hex->Title.find(e->GetLongEntry()), std::string::npos) << hex->Title;
        TProgram::Desktop->Delete(hex);
    }
}

TEST_F(VirtualDriveTest, ViewFileWithTooLittleMemoryShowsNothing) {
    std::unique_ptr<TVerzEintrag> e = Entry(0, "README.TXT");
    ASSERT_NE(e, nullptr);
    HeapLimitGuard guard;
    Answer({{kbEnter}});
    Set_Heap_Limit(Heap_Live_Bytes() + 3000 + 19000);
    TView* before = TProgram::Desktop->Current;
    V.D->View_File(e.get());
    Set_Heap_Limit(guard.Saved);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_NE(Seen[0].find("Not enough memory!"), std::string::npos) << Seen[0];
    EXPECT_EQ(TProgram::Desktop->Current, before);
}

TEST_F(VirtualDriveTest, CopyDialogTakesDestinationMaskAndSubdirectories) {
    TVirtualDrive* w = Open();
    ASSERT_NE(w, nullptr);
    V.D->CopyOptions.Dest = "  " + Dir.Path + "/out  ";
    V.D->CopyOptions.FileMask = "*.*";
    V.D->CopyOptions.Options = acIncludeSubs;
    bool destinationFocused = false;
    Answer({{kbEnter}});
    auto answer = App->OnIdle;
    App->OnIdle = [&] {
        if (auto* d = dynamic_cast<TAskCopyDlg*>(App->TopView()); d != nullptr && Seen.empty())
            destinationFocused = dynamic_cast<TInputLine*>(d->Current) != nullptr;
        answer();
    };
    // F7 on the tree copies the focused directory: ROOT, with SUB below.
    Screen.PutCommand(cmCopyfile);
    App->RunQueued();
    ASSERT_EQ(Seen.size(), 1u);
    for (const char* t : {"Copy Options", "Destination:", "File Mask:", "Include Subs", "*.*"})
        EXPECT_NE(Seen[0].find(t), std::string::npos) << t << "\n" << Seen[0];
    EXPECT_TRUE(destinationFocused);
    const std::string out = Dir.Path + "/out/ROOT/";
    EXPECT_EQ(TScratchDir::Contents(out + "README.TXT"), TDriveVolume::Expected({20, 21}, 3000));
    EXPECT_EQ(TScratchDir::Contents(out + "BIG.BIN"), TDriveVolume::Expected([] {
                  std::vector<Longint> c;
                  for (Longint i = 30; i <= 64; ++i)
                      c.push_back(i);
                  return c;
              }(), 70000));
    EXPECT_EQ(TScratchDir::Contents(out + "SUB/A.TXT"), TDriveVolume::Expected({70}, 100));
    EXPECT_TRUE(std::filesystem::is_directory(out + "EMPTY")) << "a directory with no file";
    // The date and time of the entry, as the list shows them, for the files
    // and the directories, the empty one too.
    for (const char* made : {"README.TXT", "SUB", "EMPTY"}) {
        SCOPED_TRACE(made);
        struct stat st;
        ASSERT_EQ(stat((out + made).c_str(), &st), 0);
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        EXPECT_EQ(t.tm_year + 1900, 1998);
        EXPECT_EQ(t.tm_mon + 1, 3);
        EXPECT_EQ(t.tm_mday, 5);
        EXPECT_EQ(t.tm_hour, 14);
        EXPECT_EQ(t.tm_min, 22);
        EXPECT_EQ(t.tm_sec, 10);
    }

    // In the list, F7 copies the focused entry only; what the dialog held
    // becomes the drive's copy options.
    Answer({{kbEnd, '2', kbEnter}});
    Screen.PutKey(kbTab);
    while (Names(w).at(static_cast<std::size_t>(w->FileList->Focused)) != "README.TXT" &&
           w->FileList->Focused + 1 < w->FileList->Range) {
        Screen.PutKey(kbDown);
        App->RunQueued();
    }
    Screen.PutCommand(cmCopyfile);
    App->RunQueued();
    EXPECT_EQ(V.D->CopyOptions.Dest, "  " + Dir.Path + "/out  2");
    EXPECT_EQ(TScratchDir::Contents(Dir.Path + "/out  2/README.TXT"),
              TDriveVolume::Expected({20, 21}, 3000));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path + "/out  2/BIG.BIN"));

    // A directory entry without its sub-directories and with a mask.
    std::unique_ptr<TVerzEintrag> sub = Entry(0, "SUB");
    V.D->CopyOptions = {Dir.Path + "/masked", "*.DAT", 0};
    Answer({{kbEnter}});
    V.D->Copy_Virtual_Drive(sub.get());
    EXPECT_TRUE(std::filesystem::exists(Dir.Path + "/masked/SUB/SEVEN.DAT"));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path + "/masked/SUB/A.TXT"));
}

// A write that fails is asked about in a box once for the file, with the
// system's reason; the part written goes, and No goes on with the others.
TEST_F(VirtualDriveTest, AFailedWriteIsAskedAboutOnceForTheFile) {
    std::unique_ptr<TVerzEintrag> sub = Entry(0, "SUB");
    ASSERT_NE(sub, nullptr);
    V.D->CopyOptions = {Dir.Path + "/out", "*.*", acIncludeSubs};
    // The copy dialog, No to the one question, OK to the summary; SEVEN.DAT
    // (14,331 bytes) is too large for the limit, A.TXT (100) is not.
    Answer({{kbEnter}, {kbAltN}, {kbEnter}});
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 3000;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    V.D->Copy_Virtual_Drive(sub.get());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // The copy dialog, the one question, and what came of the copy.
    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_NE(Seen[1].find("File too large"), std::string::npos) << Seen[1];
    EXPECT_NE(Seen[1].find("Cancel?"), std::string::npos) << Seen[1];
    EXPECT_NE(Seen[2].find("Copied 1 files (100 bytes), 1 not"), std::string::npos) << Seen[2];
    EXPECT_NE(Seen[2].find("written, 0 skipped"), std::string::npos) << Seen[2];
    EXPECT_FALSE(std::filesystem::exists(Dir.Path + "/out/SUB/SEVEN.DAT"));
    EXPECT_EQ(TScratchDir::Contents(Dir.Path + "/out/SUB/A.TXT"),
              TDriveVolume::Expected({70}, 100));
}

// F7 on an empty file of the list makes it, empty, with its entry's date;
// on the volume label it makes nothing.
TEST_F(VirtualDriveTest, CopyingAnEmptyFileFromTheListMakesIt) {
    TVirtualDrive* w = Open();
    ASSERT_NE(w, nullptr);
    TVerzEintrag empty(Make_File("NOTHING TXT", 0, 0).data());
    TVerzEintrag label(Make_Entry("MY DISK ", "   ", faVolumeID | faArchive, Pack_Time(14, 22, 10),
                                  Pack_Date(1998, 3, 5), 0, 0)
                           .data());
    for (TVerzEintrag* e : {&empty, &label}) {
        V.D->CopyOptions = {Dir.Path + "/single", "*.*", 0};
        Answer({{kbEnter}});
        V.D->Copy_Virtual_Drive(e);
    }
    const std::string made = Dir.Path + "/single/NOTHING.TXT";
    ASSERT_TRUE(std::filesystem::is_regular_file(made));
    EXPECT_EQ(std::filesystem::file_size(made), 0u);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    EXPECT_EQ(std::vector<int>({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                                t.tm_sec}),
              std::vector<int>({1998, 3, 5, 14, 22, 10}));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path + "/single/MY DISK"));
}

TEST_F(VirtualDriveTest, CopyToAnImpossibleDirectoryIsReported) {
    TVirtualDrive* w = Open();
    ASSERT_NE(w, nullptr);
    // A file where the destination directory should be.
    const std::string blocker = Dir.Path + "/file";
    std::fclose(std::fopen(blocker.c_str(), "w"));
    V.D->CopyOptions.Dest = blocker;
    Answer({{kbEnter}, {kbEnter}});
    Screen.PutCommand(cmCopyfile);
    App->RunQueued();
    ASSERT_EQ(Seen.size(), 2u);
    // The box breaks the line before the path.
    EXPECT_NE(Seen[1].find("Can't create directory"), std::string::npos) << Seen[1];
    EXPECT_NE(Seen[1].find(blocker + "/ROOT"), std::string::npos) << Seen[1];

    // Cancel in the dialog copies nothing and keeps the options.
    V.D->CopyOptions.Dest = Dir.Path + "/never";
    Answer({{kbEsc}});
    Screen.PutCommand(cmCopyfile);
    App->RunQueued();
    EXPECT_FALSE(std::filesystem::exists(Dir.Path + "/never"));
    EXPECT_EQ(V.D->CopyOptions.Dest, Dir.Path + "/never");
}

} // namespace
