// The new file system: filing entries, scattered file starts, the directory
// tree walk, the long-name batch, the walk control they share, and the
// stream form of the whole.

#include "nfs/TFileSystem.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "nfs/LfnBatch.h"
#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"
#include "util/TargetDir.h"

namespace {

std::string All_Bytes(TStream& S) {
    std::string b(static_cast<std::size_t>(S.GetSize()), '\0');
    // Reading leaves the position at the end of the stream; seek to 0 again before loading from
    // it.
    S.Seek(0);
    S.Read(b.data(), b.size());
    return b;
}

Longint Le32_At(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Runs from the highest byte down, as the form is stored low byte first: E8 03 00 00 gives
    // 1000. The cast to Byte keeps a character above 7F from being sign-extended into the higher
    // bits.
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<Byte>(b[at + k]);
    return static_cast<Longint>(v);
}

Word Le16_At(const std::string& b, std::size_t at) {
    // Low byte first: 51 04 gives 0x0451 = 1105.
    return static_cast<Word>(static_cast<Byte>(b[at]) | static_cast<Byte>(b[at + 1]) << 8);
}

// A memory stream that takes no byte beyond Limit.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(std::int64_t ALimit) : TMemoryStream(0, 0), Limit(ALimit) {}
    void Write(const void* Buf, std::size_t Count) override {
        // A write that would cross the limit is refused whole, so no partial line ends up in the
        // stream. With Limit 0 every non-empty write fails.
        if (Status == stOk && GetPos() + static_cast<std::int64_t>(Count) > Limit) {
            Error(stWriteError, 0);
            return;
        }
        TMemoryStream::Write(Buf, Count);
    }
    std::int64_t Limit;
};

constexpr Byte DIR = 0x10;
// The directory and archive bits of a FAT attribute byte. Inside this namespace the constant hides
// the FILE type of the C library.
constexpr Byte FILE = 0x20;

// Keeps one file system per test, with its swap streams in memory. Tests fill the file entry table
// through Put or Add_File, start a walk through Tree_Walk or Batch_Walk, and then check the tree,
// the batch bytes and the lines logged by Host.
class NfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        // Must come before Fresh, because the file entry table chooses its swap streams when it is
        // created.
        Set_Stream_Strategy("M");
        Fresh();
    }
    void TearDown() override {
        // WalkControl is shared by all walks of the program, so depth or a stop left over from one
        // test must not reach the next.
        WalkControl.Reset();
        Set_Stream_Strategy(SavedStrategy);
    }

    // A new file system of 4 sectors per cluster and 1000 clusters with its
    // FAT, classification, file entry table and long-name table.
    void Fresh() {
        // Loading from a stream finds classes by their registered type. Fresh also runs in the
        // middle of some tests, so the registrations are repeated there.
        TFileSystem::Register();
        TFat::Register();
        TDir::Register();
        TClusterClassification::Register();
        TFileEntryTable::Register();
        TLongFileNameTable::Register();
        TVerzEintrag::Register();
        Fs = std::make_unique<TFileSystem>(4, 1000);
        // Files and Jobs are not made here: the tree comes from a walk, the job list from
        // Create_Jobs.
        Fs->Create_Fat();
        Fs->Create_CC();
        Fs->Create_FET();
        Fs->Create_LFN();
        WalkControl.Reset();
        // Creating the parts logs lines of its own, which would otherwise show up in comparisons
        // of the whole log.
        Host.Lines.clear();
        Host.CancelAfter = -1;
    }

    // Files an entry straight into the by-ID half: Name83 (8 + 3 places),
    // start cluster (and ID) Start, in Group.
    void Put(const std::string& Name83, Longint Start, Longint Group, Longint Length, Byte Attr) {
        // Writes the slot directly, without Add_File. The FAT is not marked and no entry is
        // refused, so tests can build duplicates, cycles and other tables that normal filing would
        // not give.
        TVerzEintrag e(Make_File(Name83, Start, Length, Attr).data());
        e.SetGroup(Group);
        Fs->FET->Put_Entry(*Fs->FET->ForId, Fs->FET->Count, e);
        ++Fs->FET->Count;
    }
    // The root has ID 0 and is the entry of group -1. A walk that starts at group -1 finds it
    // first and then enters group 0, the group of the top-level entries.
    void Put_Root() { Put("ROOT       ", 0, -1, 0, DIR); }

    // The tree walk from the top, as cluster collection starts it.
    void Tree_Walk() {
        // The walk looks up groups by binary search, so the by-group half must be sorted first.
        // The log is cleared after the sort, which leaves the lines of the walk alone.
        Fs->FET->Sort_it();
        WalkControl.Reset();
        Host.Lines.clear();
        Fs->Create_Dir_Tree(-1, "", Fs->Files);
    }
    // The batch walk from the top into a memory stream; its bytes.
    std::string Batch_Walk() {
        Fs->FET->Sort_it();
        WalkControl.Reset();
        Host.Lines.clear();
        TMemoryStream bat(0, 0);
        // The batch walk starts with a backslash, so its paths are absolute (\ROOT\...), while the
        // paths of the tree walk begin with ROOT.
        Fs->Create_LFN_Batch(bat, -1, "\\");
        return All_Bytes(bat);
    }

    // The lines logged, with the free heap of the depth lines left out.
    std::vector<std::string> Lines() const {
        std::vector<std::string> v;
        for (std::string l : Host.Lines) {
            if (l.starts_with("   D: "))
                l = l.substr(0, l.find("M: ") + 3);
            v.push_back(l);
        }
        return v;
    }
    bool Logged_In_Order(const std::vector<std::string>& Want) const {
        auto at = Host.Lines.begin();
        for (const std::string& w : Want) {
            // Other lines may lie between the wanted ones. The search goes on from the line just
            // matched, not from the one after it, so Want should not hold the same line twice in a
            // row.
            at = std::find(at, Host.Lines.end(), w);
            if (at == Host.Lines.end())
                return false;
        }
        return true;
    }

    // Gives nullptr when the child is not a TDir.
    static TDir* Sub(const TDir& d, int i) { return dynamic_cast<TDir*>(d.At(i)); }
    // The tree as text: NAME{CHILD,CHILD{...}}, children in stored order.
    static std::string Shape(const TDir* d) {
        // A node without children is just its name, so a root holding A, which holds B, reads
        // ROOT{A{B}}.
        if (d == nullptr)
            return "nil";
        std::string s = d->Name;
        if (d->Count() == 0)
            return s;
        s += "{";
        for (int i = 0; i < d->Count(); ++i)
            s += (i ? "," : "") + Shape(Sub(*d, i));
        return s + "}";
    }

    TTestHost Host;
    std::string SavedStrategy;
    std::unique_ptr<TFileSystem> Fs;
};

// --- Filing entries -------------------------------------------------------

TEST_F(NfsTest, AddFileFilesEntriesAndMarksTheirStartInTheNewFat) {
    // A cluster is 4 * 512 = 2048 bytes. 3000 bytes need a second cluster, so the chain stays
    // open; 2048 fit exactly and close it. The steps share one file system and build on each
    // other: SECOND is refused because BIG has taken cluster 50, while SUBDIR is filed there all
    // the same and changes the mark to a closed end. Clusters 0 and 1 hold no data in a FAT, so
    // starts there are filed but not marked.
    struct RStep {
        const char* Name83;
        Longint Start, Length;
        Byte Attr;
        bool Filed;
        Longint FatAfter; // entry of Start afterwards
    } steps[] = {
        {"BIG     TXT", 50, 3000, FILE, true, FAT_OPEN_END},   // needs 2 clusters of 2048
        {"EXACT   TXT", 60, 2048, FILE, true, FAT_CLOSED_END}, // fits one
        {"HUGE    TXT", 61, -5, FILE, true, FAT_OPEN_END}, // 4 GiB - 5 bytes
        {"SECOND  TXT", 50, 10, FILE, false, FAT_OPEN_END}, // start taken
        {"SUBDIR     ", 50, 0, DIR, true, FAT_CLOSED_END},  // a directory anyway
        {"ZERO    TXT", 0, 0, FILE, true, 0},
        {"ONE     TXT", 1, 100, FILE, true, 0},
    };
    Longint count = 0;
    for (const RStep& s : steps) {
        TVerzEintrag e(Make_File(s.Name83, s.Start, s.Length, s.Attr).data());
        EXPECT_EQ(Fs->Add_File(e, 77), s.Filed) << s.Name83;
        // Counts only the steps that file an entry, so a refused one must leave Count as it was.
        count += s.Filed;
        EXPECT_EQ(Fs->FET->Count, count) << s.Name83;
        EXPECT_EQ(Fs->Fat->GetEntry(s.Start), s.FatAfter) << s.Name83;
        if (s.Filed) {
            EXPECT_EQ(e.GetGroup(), 77);
            // A filed entry goes into the last slot, and its ID is its start cluster.
            auto back = Fs->FET->Get_Entry(*Fs->FET->ForId, count - 1);
            EXPECT_EQ(back->GetFullName(), e.GetFullName());
            EXPECT_EQ(back->GetGroup(), 77);
            EXPECT_EQ(back->GetID(), s.Start);
        }
    }
    EXPECT_EQ(Fs->Fat->GetEntry(1), 0);
}

TEST_F(NfsTest, DotEntriesAreAcceptedButNotFiled) {
    for (const char* name : {".          ", "..         "}) {
        TVerzEintrag e(Make_File(name, 300, 0, DIR).data());
        ASSERT_TRUE(e.Dot() || e.DotDot()) << name;
        // True here means dealt with, not filed: Count, the FAT and the entry's own group (-1) all
        // stay untouched.
        EXPECT_TRUE(Fs->Add_File(e, 5)) << name;
        EXPECT_EQ(Fs->FET->Count, 0);
        EXPECT_EQ(Fs->Fat->GetEntry(300), 0);
        EXPECT_EQ(e.GetGroup(), -1);
    }
    // A file system on which no parts were created has nowhere to file an entry, so Add_File
    // reports false.
    TFileSystem bare(4, 1000);
    TVerzEintrag e(Make_File("A       TXT", 5, 1, FILE).data());
    EXPECT_FALSE(bare.Add_File(e, 0));
}

TEST_F(NfsTest, ScatteredFileStartsAreMarkedForFilesOnly) {
    Put("FILE    TXT", 50, 0, 10, FILE);
    // 0x21 is the archive bit with read-only added and still counts as a file. 0x10 below is a
    // directory and 0x08 a volume label, and neither start is marked.
    Put("RO      TXT", 51, 0, 10, 0x21);
    Put("SUB        ", 60, 0, 0, DIR);
    Put("LABEL      ", 70, 0, 0, 0x08);
    // Adds 246 entries with starts 104 to 349, which makes 250 in all, enough for several progress
    // reports.
    for (Longint i = 4; i < 250; ++i)
        Put("MORE    TXT", 100 + i, 0, 10, FILE);
    Host.Broadcasts.clear();
    Fs->Classify_Scattered_File_Starts();
    EXPECT_EQ(Fs->CC->GetClass(50), clScatteredDirFileStart);
    EXPECT_EQ(Fs->CC->GetClass(51), clScatteredDirFileStart);
    EXPECT_EQ(Fs->CC->GetClass(60), 0);
    EXPECT_EQ(Fs->CC->GetClass(70), 0);
    EXPECT_EQ(Fs->CC->GetClass(349), clScatteredDirFileStart);
    std::vector<Longint> progress;
    // The pointer of the broadcast carries the number itself, not an address, so it is converted
    // and never dereferenced.
    for (const auto& b : Host.Broadcasts)
        if (b.Command == cmChangeRecoveryProgress)
            progress.push_back(static_cast<Longint>(reinterpret_cast<std::intptr_t>(b.InfoPtr)));
    // 0, 40 and 80 are what 0, 100 and 200 of the 250 entries come to in percent; -1 comes last,
    // once the pass is over.
    EXPECT_EQ(progress, (std::vector<Longint>{0, 40, 80, -1}));
}

// --- The directory tree -----------------------------------------------------

TEST_F(NfsTest, RootOnlyGivesOneNodeAndAWarningForGroup0) {
    Put_Root();
    Tree_Walk();
    EXPECT_EQ(Shape(Fs->Files.get()), "ROOT");
    EXPECT_EQ(Fs->Files->ID, 0);
    // Two levels are entered: group -1, which holds ROOT, and group 0, which is empty. An empty
    // group is only a warning, and the node of its directory stays in the tree.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Recovering group -1  ", "   D: 1    M: ", "Recovering group 0  ROOT\\",
                           "   D: 2    M: ", "***WARNING: group 0 (ROOT\\) not found"}));
    EXPECT_EQ(WalkControl.RecDepth, 0);
}

TEST_F(NfsTest, TreeHoldsDirectoriesAndLogsFiles) {
    Put_Root();
    // A is in group 0 and B in group 100, which is A's ID, so B hangs below A. Nothing is filed in
    // group 200, which gives the warning expected below.
    Put("A          ", 100, 0, 0, DIR);
    Put("README  TXT", 50, 0, 10, FILE);
    Put("EMPTY   TXT", 0, 0, 0, FILE);
    Put("B          ", 200, 100, 0, DIR);
    Put("X       DAT", 60, 100, 5000, FILE);
    Tree_Walk();
    EXPECT_EQ(Shape(Fs->Files.get()), "ROOT{A{B}}");
    EXPECT_EQ(Sub(*Sub(*Fs->Files, 0), 0)->ID, 200);
    EXPECT_TRUE(Host.Logged("ROOT\\README.TXT"));
    EXPECT_TRUE(Host.Logged("ROOT\\A\\X.DAT"));
    // The same bytes give the same text, so the expected line is taken from an entry built here
    // instead of being spelled out.
    TVerzEintrag empty(Make_File("EMPTY   TXT", 0, 0, FILE).data());
    EXPECT_TRUE(Host.Logged("***IGNORING " + empty.GetLongEntry()));
    EXPECT_TRUE(
        Logged_In_Order({"Recovering group 100  ROOT\\A\\", "Recovering group 200  ROOT\\A\\B\\",
                         "***WARNING: group 200 (ROOT\\A\\B\\) not found"}));
    // The walk leaves the file entry table as it was.
    EXPECT_EQ(Fs->FET->Count, 6);
}

TEST_F(NfsTest, ADirectoryThatContainsItselfIsEnteredOnce) {
    Put_Root();
    Put("A          ", 100, 0, 0, DIR);
    // The inner A names group 100, which the walk is already in. It becomes a node, as its entry
    // is listed, but its group is not entered again, so the tree ends at A{A}.
    Put("A          ", 100, 100, 0, DIR);
    Tree_Walk();
    EXPECT_EQ(Shape(Fs->Files.get()), "ROOT{A{A}}");
    EXPECT_TRUE(
        Logged_In_Order({"***Recursion detected: 100  ROOT\\A\\A\\", "Return to prior level"}));
    EXPECT_EQ(WalkControl.RecDepth, 0);
}

TEST_F(NfsTest, AGroupCycleThroughAnAncestorEndsInBothWalks) {
    Put_Root();
    Put("A          ", 100, 0, 0, DIR);
    Put("B          ", 200, 100, 0, DIR);
    Put("C          ", 100, 200, 0, DIR); // back to A's group
    // Only B has a long name, so the batch must hold exactly one line however often the cycle
    // comes back to group 100.
    Fs->LFN->Add_LFN(200, "Long B");
    Tree_Walk();
    EXPECT_EQ(Shape(Fs->Files.get()), "ROOT{A{B{C}}}");
    EXPECT_TRUE(Host.Logged("***Recursion detected: 100  ROOT\\A\\B\\C\\"));
    // The second walk works on the table the first one used. Batch_Walk resets the walk control,
    // and the cycle must be caught there just the same, this time with the paths of the batch.
    EXPECT_EQ(Batch_Walk(), "ren \"\\ROOT\\A\\B\" \"Long B\"\r\n");
    EXPECT_TRUE(Host.Logged("***Recursion detected: 100  \\ROOT\\A\\B\\C\\"));
    EXPECT_EQ(WalkControl.RecDepth, 0);
}

TEST_F(NfsTest, NestingDeeperThanAPathCanHoldStopsThere) {
    // As deep as a path of one-letter names can go, and a few levels more.
    Put_Root();
    std::string path = "ROOT\\";
    std::string refusedPath;
    const int levels = REC_DEPTH_MAX + 5;
    for (int d = 1; d <= levels; ++d) {
        const std::string name = "D" + std::to_string(d);
        // Builds one long chain: each directory is filed in the group of the one before it, and D1
        // in group 0. The name is padded with blanks to the 11 places of a short name.
        Put(name + std::string(11 - name.size(), ' '), 10000 + d, d == 1 ? 0 : 10000 + d - 1, 0, DIR);
        path += name + "\\";
        if (d == REC_DEPTH_MAX)
            refusedPath = path.substr(0, 79); // the tree walk logs paths cut there
    }
    Tree_Walk();
    const std::string refused = std::to_string(10000 + REC_DEPTH_MAX);
    EXPECT_TRUE(Logged_In_Order(
        {"***Maximum directory level reached: " + refused + "  " + refusedPath, "Return to prior level"}));
    EXPECT_FALSE(Host.Logged("Recovering group " + refused + "  " + refusedPath));
    // ROOT and every level the walk entered: the node of the refused level
    // is there, without children.
    int depth = 0;
    for (const TDir* d = Fs->Files.get(); d != nullptr; d = d->Count() ? Sub(*d, 0) : nullptr)
        ++depth;
    // ROOT and D1 to D with the number REC_DEPTH_MAX. The last of these is listed by the group
    // above it, so it gets a node although its own group is refused.
    EXPECT_EQ(depth, REC_DEPTH_MAX + 1);
    EXPECT_EQ(WalkControl.RecDepth, 0);
    // Every level must clear its place on the way out. A group left behind here would look like a
    // recursion to a later walk that has no Reset before it.
    for (Longint g : WalkControl.RecursionControl)
        EXPECT_EQ(g, -1);
    // The whole tree goes into a stream and comes back.
    TMemoryStream s(0, 0);
    // Storing and loading must cope with the deepest tree a walk can build.
    s.Put(Fs->Files.get());
    s.Seek(0);
    std::unique_ptr<TStreamable> back = s.Get();
    ASSERT_NE(back, nullptr);
    depth = 0;
    for (const TDir* d = dynamic_cast<const TDir*>(back.get()); d != nullptr;
         d = d->Count() ? Sub(*d, 0) : nullptr)
        ++depth;
    EXPECT_EQ(depth, REC_DEPTH_MAX + 1);
}

TEST_F(NfsTest, CancelLetsRunningLevelsFinishButEntersNoDeeperOne) {
    Put_Root();
    Put("A          ", 100, 0, 0, DIR);
    Put("B          ", 300, 0, 0, DIR);
    Put("A1         ", 110, 100, 0, DIR);
    Put("B1         ", 310, 300, 0, DIR);
    // Polls: group -1, group 0, then the first directory of group 0.
    Host.CancelAfter = 2;
    Tree_Walk();
    const std::string shape = Shape(Fs->Files.get());
    // A and B are in the same group, whose inner order is not fixed, so both shapes are right.
    EXPECT_TRUE(shape == "ROOT{A,B}" || shape == "ROOT{B,A}") << shape;
    EXPECT_FALSE(Host.Logged("Recovering group 110  ROOT\\A\\A1\\"));
    EXPECT_FALSE(Host.Logged("Recovering group 310  ROOT\\B\\B1\\"));
    EXPECT_EQ(WalkControl.RecDepth, 0);
    // The cancel leaves ReturnTo at 0 after the walk has ended, so the control needs a Reset
    // before it is used for another walk.
    EXPECT_EQ(WalkControl.ReturnTo, 0);
}

constexpr const char* WALK_STOPPED = "***WARNING: walk stopped: the groups are entered more often "
                                     "than the file entry table holds entries";

TEST_F(NfsTest, GroupsEnteredOverAndOverDoNotMakeTheWalkExplode) {
    // Six directory entries in each of seven groups, all six naming the next
    // group: 6^7 paths through 43 entries.
    Put_Root();
    // The six directories of a level all have the same start cluster and so the same ID. Level 0
    // is in group 0 and names 2001; level 6 is in group 2006 and names 2007, which is empty. That
    // makes 7 * 6 entries plus the root.
    for (int level = 0; level < 7; ++level)
        for (int k = 0; k < 6; ++k)
            Put("D" + std::to_string(k) + "         ", 2000 + level + 1,
                level == 0 ? 0 : 2000 + level, 0, DIR);
    Tree_Walk();
    // Each group is walked once, at its first place; the other places list
    // their entry and say so.
    EXPECT_FALSE(Host.Logged(WALK_STOPPED));
    EXPECT_TRUE(Host.Logged("***Group 2001  ROOT\\D1\\ walked already"));
    int entered = 0;
    // rfind with position 0 can only match at the start of the line, so this counts the lines that
    // begin with the text.
    for (const auto& l : Host.Lines)
        entered += l.rfind("Recovering group 2007  ", 0) == 0;
    EXPECT_EQ(entered, 1);
    // Following every path would reach group 2007 6^7 = 279936 times; the limit of 400 lines shows
    // that the work stays in step with the 43 entries.
    EXPECT_LT(Host.Lines.size(), 400u);
    EXPECT_EQ(WalkControl.RecDepth, 0);
    // A sound table of the same size is walked whole.
    Fresh();
    Put_Root();
    for (int k = 0; k < 42; ++k)
        Put("D" + std::to_string(k) + std::string(10 - std::to_string(k).size(), ' '), 3000 + k, 0,
            0, DIR);
    Tree_Walk();
    EXPECT_EQ(Fs->Files->Count(), 42);
    EXPECT_FALSE(Host.Logged(WALK_STOPPED));
}

TEST_F(NfsTest, NodesKeepTheRoomTheirStreamFormAlwaysHad) {
    Put_Root();
    for (int k = 0; k < 3000; ++k)
        Put("S" + std::to_string(k) + std::string(10 - std::to_string(k).size(), ' '), 5000 + k, 0,
            0, DIR);
    Tree_Walk();
    ASSERT_EQ(Fs->Files->Count(), 3000);
    // Growing by a Delta of 1 keeps the limit equal to the number of children, so 3000 children
    // leave no spare places. A leaf, which has no children, still has a limit of 1. Growing in
    // larger steps would change these numbers.
    EXPECT_EQ(Fs->Files->Limit(), 3000);
    EXPECT_EQ(Sub(*Fs->Files, 0)->Limit(), 1);
    EXPECT_EQ(Fs->Files->Delta(), 1);
}

TEST_F(NfsTest, LowHeapLeavesDirectoriesOut) {
    Put_Root();
    Put("A          ", 100, 0, 0, DIR);
    const std::int64_t saved = Heap_Limit();
    // The steps of Tree_Walk are written out here, so that the sort is finished before memory gets
    // short. The log reserves its places for the same reason: its vector should not have to grow
    // under the low limit.
    Fs->FET->Sort_it();
    WalkControl.Reset();
    Host.Lines.reserve(64);
    // The limit is set relative to what is in use now, leaving 80000 bytes, which the walk takes
    // as too little for another node.
    Set_Heap_Limit(Heap_Live_Bytes() + 80000);
    Fs->Create_Dir_Tree(-1, "", Fs->Files);
    // Restored before the checks, which allocate memory themselves.
    Set_Heap_Limit(saved);
    // ROOT itself was left out, so there is no tree at all, and its group is not entered either.
    EXPECT_EQ(Fs->Files, nullptr);
    EXPECT_TRUE(Host.Logged("Memory to low, cannot add ROOT program continues"));
    EXPECT_FALSE(Host.Logged("Recovering group 0  ROOT\\"));
}

// --- The long-name batch ----------------------------------------------------

TEST(LfnBatchHead, FourRemLines) {
    const auto head = Lfn_Batch_Head("19991231", "23:59:58");
    EXPECT_EQ(head[0], "REM VELLOMAR long name batch created: 19991231 23:59:58");
    EXPECT_EQ(head[1], "REM This batch file renames the recovered file to the long file names");
    EXPECT_EQ(head[2], "REM This batch must be started in a WIN95 dos box");
    EXPECT_EQ(head[3], "REM Check that the path names are correct");
    TMemoryStream s(0, 0);
    EXPECT_TRUE(Write_Lfn_Batch_Head(s));
    const std::string bytes = All_Bytes(s);
    // Date and time come from the clock, so they are checked by their form only. The other three
    // lines must match word for word, and every line ends with CR LF.
    EXPECT_TRUE(std::regex_match(
        bytes,
        std::regex("REM VELLOMAR long name batch created: [0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n" +
                   head[1] + "\r\n" + head[2] + "\r\n" + head[3] + "\r\n")))
        << bytes;
    // Ten bytes do not hold the first line, so the head must report the failure.
    TLimitedStream full(10);
    EXPECT_FALSE(Write_Lfn_Batch_Head(full));
}

TEST_F(NfsTest, BatchRenamesContentsBeforeTheirDirectory) {
    Put_Root();
    Put("FILE~1  TXT", 50, 0, 10, FILE);
    Put("DIR~1      ", 100, 0, 0, DIR);
    Put("NOLONG  TXT", 51, 0, 10, FILE);
    Put("EMPTY~1 TXT", 52, 0, 0, FILE);
    Put("INNER~1 DOC", 60, 100, 10, FILE);
    // Long names are looked up by the start cluster of the entry, so each number here matches a
    // Put above.
    Fs->LFN->Add_LFN(50, "Annual report.txt");
    Fs->LFN->Add_LFN(100, "My documents");
    Fs->LFN->Add_LFN(60, "Inner doc.doc");
    Fs->LFN->Add_LFN(52, "Empty one.txt");
    const std::string bat = Batch_Walk();
    const std::string annual = "ren \"\\ROOT\\FILE~1.TXT\" \"Annual report.txt\"";
    const std::string inner = "ren \"\\ROOT\\DIR~1\\INNER~1.DOC\" \"Inner doc.doc\"";
    const std::string dir = "ren \"\\ROOT\\DIR~1\" \"My documents\"";
    // The three lines and their three CR LF pairs (6 bytes) account for the whole batch. There is
    // no line for NOLONG, which has no long name, and none for EMPTY~1, which has one but is
    // ignored because its length is 0.
    EXPECT_EQ(bat.size(), annual.size() + inner.size() + dir.size() + 6) << bat;
    EXPECT_NE(bat.find(annual + "\r\n"), std::string::npos) << bat;
    ASSERT_NE(bat.find(inner + "\r\n"), std::string::npos) << bat;
    EXPECT_LT(bat.find(inner), bat.find(dir + "\r\n")) << bat;
    EXPECT_TRUE(Host.Logged(annual));
    EXPECT_TRUE(Logged_In_Order({"Looking for group -1  \\", "Looking for group 0  \\ROOT\\",
                                 "Looking for group 100  \\ROOT\\DIR~1\\", inner, dir}));
    TVerzEintrag empty(Make_File("EMPTY~1 TXT", 52, 0, FILE).data());
    EXPECT_TRUE(Host.Logged("***IGNORING " + empty.GetLongEntry()));
    EXPECT_EQ(WalkControl.RecDepth, 0);
}

// The batch is run by a command interpreter: names from the disk must not
// turn a ren line into another command.
TEST_F(NfsTest, BatchNamesCannotBreakOutOfTheirQuotes) {
    struct RCase {
        // Literals with high characters are split before the letter e in the cases below, because
        // it would otherwise be read as another hex digit of \xE1.
        std::string Short83, Long, Line; // Line "" for no line
    } cases[] = {
        {"FILE~1  TXT", "Annual report.txt", "ren \"\\ROOT\\FILE~1.TXT\" \"Annual report.txt\""},
        {"FILE~1  TXT", "a\" & del *.* & \".txt",
         "ren \"\\ROOT\\FILE~1.TXT\" \"a & del . & .txt\""},
        {"FILE~1  TXT", "100%.txt", "ren \"\\ROOT\\FILE~1.TXT\" \"100%%.txt\""},
        {"FILE~1  TXT", "%PATH%^x", "ren \"\\ROOT\\FILE~1.TXT\" \"%%PATH%%^x\""},
        {"FILE~1  TXT", "a|b>c<d.txt", "ren \"\\ROOT\\FILE~1.TXT\" \"abcd.txt\""},
        {"FILE~1  TXT", "x\r\necho y\x01\x1b\x7f.txt",
         "ren \"\\ROOT\\FILE~1.TXT\" \"xecho y.txt\""},
        {"FILE~1  TXT", "a:b*c?d/e\\f", "ren \"\\ROOT\\FILE~1.TXT\" \"abcdef\""},
        {"FILE~1  TXT",
         "Gr\x81\xE1"
         "e \x84.txt",
         "ren \"\\ROOT\\FILE~1.TXT\" \"Gr\x81\xE1"
         "e \x84.txt\""},
        {"FILE~1  TXT", "\"|<>\r\n", ""},
        {"A&B%~1  TXT", "Long.txt", "ren \"\\ROOT\\A&B%%~1.TXT\" \"Long.txt\""},
        {"A^B,C~1 TXT", "Long.txt", "ren \"\\ROOT\\A^B,C~1.TXT\" \"Long.txt\""},
        {"A\"B~1   TXT", "Long.txt", ""},
        // Dots alone name another directory ("..." two up in a DOS box):
        // neither as the long name nor in the short path.
        {"FILE~1  TXT", "..", ""},
        {"FILE~1  TXT", "...", ""},
        {"FILE~1  TXT", ". .", ""},
        {"FILE~1  TXT", "..a", "ren \"\\ROOT\\FILE~1.TXT\" \"..a\""},
        {"..         ", "Long.txt", ""},
        {".          ", "Long.txt", ""},
    };
    for (const RCase& c : cases) {
        // Each case reuses cluster 50, so it needs empty tables; an entry or long name of the case
        // before would mix into its batch.
        Fresh();
        Put_Root();
        Put(c.Short83, 50, 0, 10, FILE);
        Fs->LFN->Add_LFN(50, c.Long);
        const std::string bat = Batch_Walk();
        EXPECT_EQ(bat, c.Line.empty() ? "" : c.Line + "\r\n") << c.Long;
        if (!c.Line.empty())
            EXPECT_TRUE(Host.Logged(c.Line)) << c.Long; // the command as written
        else
            EXPECT_TRUE(std::any_of(Host.Lines.begin(), Host.Lines.end(), [](const std::string& l) {
                // A name that is left out must not vanish silently: the log has to hold a warning
                // for it.
                return l.starts_with("***WARNING: ");
            })) << c.Long;
    }
}

TEST_F(NfsTest, BatchPathsAreNeverCut) {
    Put_Root();
    Longint group = 0;
    std::string path = "\\ROOT\\";
    // Each level adds 8 characters and a backslash, so the path has 6 + 9 * 9 = 87 characters,
    // more than the 79 at which the tree walk cuts the paths it logs. A cut path in the batch
    // would name a different file.
    for (int d = 1; d <= 9; ++d) {
        const std::string name = "DIRNAME" + std::to_string(d);
        Put(name + "   ", 100 + d, group, 0, DIR);
        group = 100 + d;
        path += name + "\\";
    }
    Put("FILE~1  TXT", 50, group, 10, FILE);
    Fs->LFN->Add_LFN(50, "Deep.txt");
    ASSERT_GT(path.size(), 79u);
    EXPECT_EQ(Batch_Walk(), "ren \"" + path + "FILE~1.TXT\" \"Deep.txt\"\r\n");
}

TEST_F(NfsTest, AFailingBatchWriteIsLoggedAndTheWalkGoesOn) {
    Put_Root();
    Put("FILE~1  TXT", 50, 0, 10, FILE);
    Put("FILE~2  TXT", 51, 0, 10, FILE);
    Fs->LFN->Add_LFN(50, "One.txt");
    Fs->LFN->Add_LFN(51, "Two.txt");
    Fs->FET->Sort_it();
    // Takes no byte at all, so both ren lines fail.
    TLimitedStream bat(0);
    Fs->Create_LFN_Batch(bat, -1, "\\");
    EXPECT_EQ(
        std::count(Host.Lines.begin(), Host.Lines.end(), "***ERROR writing to long name batch"), 2);
    // A command is logged only once it has been written, so the log never shows a rename that is
    // missing from the batch.
    EXPECT_FALSE(Host.Logged("ren \"\\ROOT\\FILE~1.TXT\" \"One.txt\""));
    // Without a long-name table the walk has nothing to rename and must leave the stream empty.
    TFileSystem noLfn(4, 1000);
    noLfn.Create_FET();
    TMemoryStream s(0, 0);
    noLfn.Create_LFN_Batch(s, -1, "\\");
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(LfnBatchNames, NamesOfDotsAloneNeverReachTheBatch) {
    // Each component of a path is judged by itself. Dots inside a name (A..B) are fine; a
    // component of dots and blanks alone is not.
    const struct {
        const char* Path;
        bool Safe;
    } paths[] = {
        {"\\ROOT\\FILE~1.TXT", true}, {"\\ROOT\\..", false},     {"\\ROOT\\.\\FILE~1.TXT", false},
        {"\\ROOT\\...\\A", false},    {"\\ROOT\\A..B\\C", true}, {"\\ROOT\\ . \\A", false},
    };
    for (const auto& p : paths)
        EXPECT_EQ(Lfn_Batch_Path_Safe(p.Path), p.Safe) << p.Path;
    // The last name becomes two dots only after its quotes are removed, so the test for dots has
    // to follow the cleaning.
    for (const char* name : {".", "..", "...", " ", ". .", "\"..\""})
        EXPECT_EQ(Lfn_Batch_Name(name), "") << name;
    EXPECT_EQ(Lfn_Batch_Name(".profile"), ".profile");
}

// The unattended command's batch: made anew in the destination held open, a
// link planted at its name refused and its target untouched, a batch that
// does not reach its file whole reported with the system's reason.
TEST(LfnBatchFile, IsMadeAnewNeverThroughALinkAndChecked) {
    TScratchDir dir;
    TScratchDir outside;
    TScratchDir::Put_File(outside.File("target"), "precious");
    OTargetDir dest;
    std::string why;
    // The destination is opened once and every batch below is created through it, not through a
    // path.
    ASSERT_TRUE(dest.Open_Named(dir.Path, why)) << why;

    ASSERT_EQ(symlink(outside.File("target").c_str(), dir.File("LONGNAME.BAT").c_str()), 0);
    EXPECT_EQ(TLfnBatchFile::Create_In(dest, "LONGNAME.BAT", 1024, why), nullptr);
    EXPECT_EQ(why, "it is a symbolic link, not followed");
    EXPECT_EQ(TScratchDir::Contents(outside.File("target")), "precious");
    // The link was refused and left in place, so it must go before a real file can stand under
    // this name.
    ASSERT_EQ(unlink(dir.File("LONGNAME.BAT").c_str()), 0);

    // An earlier run's batch is replaced: a link to it elsewhere keeps it.
    TScratchDir::Put_File(dir.File("LONGNAME.BAT"), "old batch");
    // A second hard link to the old batch. Emptying or rewriting that file in place would change
    // what "kept" shows, so its old contents prove that a new file was made.
    ASSERT_EQ(link(dir.File("LONGNAME.BAT").c_str(), outside.File("kept").c_str()), 0);
    {
        auto bat = TLfnBatchFile::Create_In(dest, "LONGNAME.BAT", 1024, why);
        ASSERT_NE(bat, nullptr) << why;
        // The line may still be waiting in the buffer when this returns true. Finish_Lfn_Batch
        // decides whether it reached the file, so its result has to be checked as well.
        EXPECT_TRUE(Write_Batch_Line(*bat, "ren \"\\ROOT\\A~1\" \"A long\""));
        EXPECT_TRUE(Finish_Lfn_Batch(*bat, why)) << why;
    }
    EXPECT_EQ(TScratchDir::Contents(dir.File("LONGNAME.BAT")),
              "ren \"\\ROOT\\A~1\" \"A long\"\r\n");
    EXPECT_EQ(TScratchDir::Contents(outside.File("kept")), "old batch");

    // A line longer than the window (a path hundreds of levels deep) and
    // short ones after it.
    {
        auto bat = TLfnBatchFile::Create_In(dest, "LONGNAME.BAT", 1024, why);
        ASSERT_NE(bat, nullptr) << why;
        // 3000 characters against a buffer of 1024. The short line after it must follow directly,
        // with nothing lost or out of order.
        EXPECT_TRUE(Write_Batch_Line(*bat, std::string(3000, 'L')));
        EXPECT_TRUE(Write_Batch_Line(*bat, "short"));
        EXPECT_TRUE(Finish_Lfn_Batch(*bat, why)) << why;
    }
    EXPECT_EQ(TScratchDir::Contents(dir.File("LONGNAME.BAT")), std::string(3000, 'L') + "\r\nshort\r\n");

    // A file size limit as a full disk: the lines fit the window, the file
    // does not take them.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 100;
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error instead, and that is what the test needs.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    bool finished = true;
    {
        auto bat = TLfnBatchFile::Create_In(dest, "LONGNAME.BAT", 1024, why);
        ASSERT_NE(bat, nullptr) << why;
        setrlimit(RLIMIT_FSIZE, &small);
        // Ten lines of 42 bytes make 420: less than the buffer of 1024, so no single line has to
        // fail, but more than the 100 bytes the file may take. The failure can wait until the
        // batch is finished.
        for (int i = 0; i < 10; ++i)
            Write_Batch_Line(*bat, std::string(40, 'x'));
        finished = Finish_Lfn_Batch(*bat, why);
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // write output of their own.
        setrlimit(RLIMIT_FSIZE, &old);
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(finished);
    EXPECT_EQ(why, "File too large");
}

// --- The stream form --------------------------------------------------------

TEST_F(NfsTest, StoreThenLoadGivesThePartsBackAndANewJobList) {
    Put_Root();
    Put("A          ", 100, 0, 0, DIR);
    TVerzEintrag file(Make_File("FILE~1  TXT", 50, 3000, FILE).data());
    // Add_File marks cluster 50 in the FAT, which Put would not do: 3000 bytes need more than one
    // cluster of 2048, so the entry becomes an open end. The check after loading relies on it.
    Fs->Add_File(file, 100);
    Fs->LFN->Add_LFN(50, "Long name.txt");
    Fs->CC->SetClass(7, clDirStart);
    Tree_Walk();
    Fs->Create_Jobs();
    // One job is added so that the empty list after loading proves that jobs are not taken from
    // the stream.
    Fs->Jobs->Add_Job(5);

    TMemoryStream s(0, 0);
    s.Put(Fs.get());
    ASSERT_EQ(s.Status, stOk);
    const std::string form = All_Bytes(s);
    EXPECT_TRUE(Host.Logged("Storing new file system..."));
    // Type, ClusterSize, LastCluster, then the FAT object.
    EXPECT_EQ(Le16_At(form, 0), 1105);
    EXPECT_EQ(Le16_At(form, 2), 4);
    EXPECT_EQ(Le32_At(form, 4), 1000);
    EXPECT_EQ(Le16_At(form, 8), 1106);
    // The parts back to back, each framed by its type: FAT, tree,
    // classification, file entry table, long-name table; no job list.
    std::string parts;
    // Each part is stored into a stream of its own and the bytes are joined. They match the whole
    // form only if a part is written the same way alone as inside the file system, and in this
    // order.
    for (const TStreamable* p : std::initializer_list<const TStreamable*>{
             Fs->Fat.get(), Fs->Files.get(), Fs->CC.get(), Fs->FET.get(), Fs->LFN.get()}) {
        TMemoryStream one(0, 0);
        one.Put(p);
        parts += All_Bytes(one);
    }
    EXPECT_EQ(form.substr(8), parts);

    Host.Lines.clear();
    // All_Bytes read to the end, so the position has to go back before Get.
    s.Seek(0);
    std::unique_ptr<TStreamable> p = s.Get();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(s.Status, stOk);
    auto* back = dynamic_cast<TFileSystem*>(p.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(
        Logged_In_Order({"Loading new file system...", "Loading fat...",
                         "Loading cluster classification...", "Loading long file name table..."}));
    EXPECT_EQ(back->ClusterSize, 4);
    EXPECT_EQ(back->LastCluster, 1000);
    ASSERT_NE(back->Jobs, nullptr);
    EXPECT_EQ(back->Jobs->Jobcount, 0);
    EXPECT_EQ(back->Fat->GetEntry(50), FAT_OPEN_END);
    EXPECT_EQ(Shape(back->Files.get()), "ROOT{A}");
    EXPECT_EQ(back->CC->GetClass(7), clDirStart);
    // The root, A and the file from Add_File.
    EXPECT_EQ(back->FET->Count, 3);
    EXPECT_EQ(back->LFN->Get_LFN(50), "Long name.txt");
    // Stored again, byte for byte the same.
    TMemoryStream again(0, 0);
    // Equal bytes show that loading dropped or altered nothing that is stored; the new job list
    // leaves no trace in the form.
    again.Put(back);
    EXPECT_EQ(All_Bytes(again), form);
}

TEST_F(NfsTest, MissingPartsAreStoredAsTypeZero) {
    TFileSystem empty(8, 0x12345);
    TMemoryStream s(0, 0);
    s.Put(&empty);
    const std::string form = All_Bytes(s);
    // 8 bytes of head (type, cluster size and the 4-byte last cluster) and five missing parts with
    // a type word of 0 each: 8 + 5 * 2 = 18.
    ASSERT_EQ(form.size(), 18u);
    EXPECT_EQ(Le16_At(form, 2), 8);
    EXPECT_EQ(Le32_At(form, 4), 0x12345);
    EXPECT_EQ(form.substr(8), std::string(10, '\0'));
    // Without a table nothing vouches for the last cluster the job list
    // would be made for.
    s.Seek(0);
    EXPECT_EQ(s.Get(), nullptr);
    EXPECT_EQ(s.Status, stReadError);

    // One table is enough; the missing parts come back nil.
    TFileSystem onlyCC(8, 0x12345);
    // The classification is made for the same last cluster, and its presence is what lets the
    // number be accepted.
    onlyCC.Create_CC();
    TMemoryStream t(0, 0);
    t.Put(&onlyCC);
    t.Seek(0);
    std::unique_ptr<TStreamable> p = t.Get();
    auto* back = dynamic_cast<TFileSystem*>(p.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Fat, nullptr);
    EXPECT_EQ(back->Files, nullptr);
    EXPECT_NE(back->CC, nullptr);
    EXPECT_EQ(back->FET, nullptr);
    EXPECT_EQ(back->LFN, nullptr);
    // The job list is not one of the stored parts; loading makes a new one even when most of the
    // others are missing.
    ASSERT_NE(back->Jobs, nullptr);
}

TEST_F(NfsTest, DamagedFormsFail) {
    Put_Root();
    Tree_Walk();
    TMemoryStream s(0, 0);
    s.Put(Fs.get());
    const std::string good = All_Bytes(s);
    // Builds the 8 bytes before the parts: type 1105, cluster size 4 and the given last cluster.
    auto head = [](Longint Last) {
        TMemoryStream h(0, 0);
        h.WriteWord(1105);
        h.WriteWord(4);
        h.WriteLongint(Last);
        return All_Bytes(h);
    };
    // Parts are put in stored order: FAT, tree, classification, file entry table, long-name table.
    // A nullptr becomes a type word of 0, so a case can damage one thing and leave the rest well
    // formed.
    auto with_parts = [&](Longint Last, std::initializer_list<const TStreamable*> Parts) {
        TMemoryStream h(0, 0);
        std::string b = head(Last);
        h.Write(b.data(), b.size());
        for (const TStreamable* p : Parts)
            h.Put(p);
        return All_Bytes(h);
    };
    TDir node("X", 1);
    // A sound FAT, but for 500 clusters. It is wrong under a head that says 1000, and right under
    // one that says 500, where the classification for 1000 is then the part that does not fit.
    auto smallFat = TFat::Init(500);
    // The cut at 5 falls inside the last cluster number (bytes 4 to 7) and the one at 40 after the
    // start of the FAT at 8. The last two cases have no tables, so they test the range of the
    // number itself.
    struct RCase {
        std::string Name, Bytes;
    } cases[] = {
        {"head cut short", good.substr(0, 5)},
        {"FAT cut short", good.substr(0, 40)},
        {"last part cut short", good.substr(0, good.size() - 3)},
        {"a tree where the FAT belongs",
         with_parts(1000, {&node, nullptr, nullptr, nullptr, nullptr})},
        {"a FAT of another volume",
         with_parts(1000, {smallFat.get(), nullptr, nullptr, nullptr, nullptr})},
        {"classification of another volume",
         with_parts(500, {smallFat.get(), nullptr, Fs->CC.get(), nullptr, nullptr})},
        {"negative last cluster", with_parts(-1, {nullptr, nullptr, nullptr, nullptr, nullptr})},
        {"last cluster no FAT can have",
         with_parts(0x7FFFFFFF, {nullptr, nullptr, nullptr, nullptr, nullptr})},
    };
    for (const RCase& c : cases) {
        TMemoryStream in(0, 0);
        in.Write(c.Bytes.data(), c.Bytes.size());
        in.Seek(0);
        EXPECT_EQ(in.Get(), nullptr) << c.Name;
        // A failed load must show in the status too, not only in the missing object, so that
        // whoever reads on from the stream can tell.
        EXPECT_NE(in.Status, stOk) << c.Name;
    }
}

// --- The walk control -------------------------------------------------------

TEST(WalkControl, ResetEnterWorkLeave) {
    TTestHost host;
    OWalkControl w;
    // Spoils all three fields first, so that Reset has something to put back.
    w.RecDepth = 5;
    w.ReturnTo = 0;
    w.RecursionControl[3] = 9;
    w.Reset();
    EXPECT_EQ(w.RecDepth, 0);
    EXPECT_EQ(w.ReturnTo, RETURN_TO_ALL);
    for (Longint g : w.RecursionControl)
        EXPECT_EQ(g, -1);
    ASSERT_TRUE(w.Enter(7, "P\\", "Copying group "));
    EXPECT_EQ(host.Lines[0], "Copying group 7  P\\");
    EXPECT_TRUE(host.Lines[1].starts_with("   D: 1    M: ")) << host.Lines[1];
    EXPECT_EQ(w.RecursionControl[0], 7);
    EXPECT_TRUE(w.Work());
    // Group 7 is on the current path already, so it is refused and the depth stays 1. A refused
    // Enter must not be followed by a Leave, which would close the level above it.
    EXPECT_FALSE(w.Enter(7, "P\\Q\\", "Copying group "));
    EXPECT_EQ(w.RecDepth, 1);
    w.Leave();
    EXPECT_EQ(w.RecDepth, 0);
    EXPECT_EQ(w.RecursionControl[0], -1);
    // One Leave too many: the depth stops at 0 and does not become negative, which would make a
    // bad index into RecursionControl.
    w.Leave();
    EXPECT_EQ(w.RecDepth, 0);
    // Two steps are allowed. The third is refused, and so is any after it, and ReturnTo drops to 0
    // just as it does after a cancel, so the running levels of a walk unwind in the same way.
    w.Limit_Steps(2);
    EXPECT_TRUE(w.Step());
    EXPECT_TRUE(w.Step());
    EXPECT_FALSE(w.Step());
    EXPECT_FALSE(w.Step());
    EXPECT_EQ(w.ReturnTo, 0);
}

} // namespace
