// The full-screen application on the memory screen: the drive boxes, a
// recovery of a fixture image, the cancel question, the options dialog, the
// quit, and the low-memory end in a child process.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "app/DrInit.h"
#include "app/HeapError.h"
#include "app/TDrApp.h"
#include "app/TDrAppTestSupport.h"
#include "app/TDrOptionsDlg.h"
#include "sector/DiskSources.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/ScratchDir.h"
#include "tv/platform/TMemoryScreen.h"
#include "tv/views/TButton.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TInputLine.h"
#include "ui/TDrive.h"
#include "ui/TDriveView.h"
#include "ui/TMoreHeapView.h"
#include "ui/TRecoveryStatus.h"

namespace {

std::string Read_File(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST_F(TDrAppTest, StartsWithMenuStatusLineAndOneBoxPerDisk) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    Start(img->Path);
    Screen.PutKey(kbAltX);
    App->Run();
    EXPECT_EQ(App->Starved, 0) << "Alt+X did not end the program";
    std::string top = Screen.RowUtf8(0);
    EXPECT_NE(top.find("File"), std::string::npos) << top;
    EXPECT_NE(top.find("Options"), std::string::npos) << top;
    EXPECT_NE(top.find("Help"), std::string::npos) << top;
    EXPECT_NE(Screen.RowUtf8(24).find("Alt+F3 Close  F10 Menu  F7 Copy  F8 View"),
              std::string::npos)
        << Screen.RowUtf8(24);
    EXPECT_TRUE(Shows("HD 128")) << Snapshot();
    EXPECT_EQ(App->Get_Current_Drive_View(), 128);
    // A drive box is current and no drive object exists: start is offered;
    // the commands of a virtual drive are not.
    EXPECT_TRUE(TView::CommandEnabled(cmStartRecovery));
    for (Word c : {cmSaveRecovery, cmCreateLFN, cmCopyfile, cmViewfile, cmCut, cmPaste, cmFind})
        EXPECT_FALSE(TView::CommandEnabled(c)) << c;
    // The desktop background and the changed palette entries.
    EXPECT_EQ(Screen.CharAt(0, 1), 219);
    EXPECT_EQ(Screen.AttrAt(0, 1), 0x79);
    EXPECT_EQ(CDr[apColor].Size(), 169);
    EXPECT_EQ(CDr[apColor][133], 0xDF);
    EXPECT_EQ(CDr[apColor][164], 0x1E);
    EXPECT_EQ(CDrive[1], 132);
}

TEST_F(TDrAppTest, WithoutDisksNothingCanBeStarted) {
    Start("");
    Screen.PutKey(kbAltX);
    App->Run();
    EXPECT_FALSE(Shows("HD 128"));
    EXPECT_EQ(App->Get_Current_Drive_View(), 0);
    EXPECT_FALSE(TView::CommandEnabled(cmStartRecovery));
}

TEST_F(TDrAppTest, RecoveryRunsThroughThePhasesAndLogs) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    Start(img->Path);
    App->DrOptions.LogFileName = dir.Path + "/rec.log";
    std::set<Longint> phases;
    std::set<std::string> titles;
    App->OnUpdate = [&] {
        phases.insert(App->RecoveryStatus->Status >> 8);
        for (const char* t : {"Structure Identification", "Collect Cluster"})
            if (Shows(t))
                titles.insert(t);
    };
    Screen.PutCommand(cmStartRecovery);
    Screen.PutKey(kbAltX);
    App->Run();
    ASSERT_NE(App->Drive, nullptr);
    // Collection has run: the new file system exists.
    EXPECT_NE(App->Drive->Nfs, nullptr);
    EXPECT_EQ(App->Get_Cluster_Size(), img->SectorsPerCluster);
    for (Longint p : {1, 2, 3, 4})
        EXPECT_TRUE(phases.count(p)) << "phase " << p << " never shown";
    EXPECT_EQ(titles.size(), 2u);
    // The windows are gone; one recovery per run.
    EXPECT_FALSE(Shows("Collect Cluster"));
    EXPECT_FALSE(TView::CommandEnabled(cmStartRecovery));
    std::string log = Read_File(dir.Path + "/rec.log");
    EXPECT_EQ(log.rfind("LOG STARTED AT ", 0), 0u) << log.substr(0, 80);
    EXPECT_NE(log.find("\r\nVersion: V1.19\r\n"), std::string::npos);
    // Until the virtual drive can be browsed, the tree ends the log.
    EXPECT_NE(log.find("ROOT\\DOCS\\REPORTS"), std::string::npos);
}

TEST_F(TDrAppTest, EscAsksCancelActionUntilYesOrNo) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    Start(img->Path);
    App->DrOptions.LogFileName = dir.Path + "/rec.log";
    int asked = 0;
    App->OnIdle = [&] {
        if (App->TopView() != App.get() && Shows("Cancel Action?")) {
            // Esc closes the box: the question must come again; then Yes.
            Screen.PutKey(++asked == 1 ? kbEsc : kbEnter);
        } else if (App->TopView() == App.get() && App->Drive != nullptr) {
            Screen.PutKey(kbAltX);
        }
    };
    Screen.PutCommand(cmStartRecovery);
    Screen.PutKey(kbEsc); // seen by the cancel poll
    App->Run();
    // A box closed by the guard before it was drawn counts as closed with
    // Esc: the question comes again all the same.
    EXPECT_GE(asked, 2);
    std::string log = Read_File(dir.Path + "/rec.log");
    EXPECT_NE(log.find("\r\nAction canceled\r\n"), std::string::npos);
    // The drive object stays; start is not offered again.
    ASSERT_NE(App->Drive, nullptr);
    EXPECT_FALSE(App->Drive->Is_Identified());
    EXPECT_FALSE(TView::CommandEnabled(cmStartRecovery));
}

TEST_F(TDrAppTest, OptionsDialogOpensAndCancelChangesNothing) {
    Start("");
    RDrOptionsDaten before = App->DrOptions;
    bool seen = false, pathDisabled = false;
    App->OnIdle = [&] {
        auto* dlg = dynamic_cast<TDrOptionsDlg*>(App->TopView());
        if (dlg != nullptr && !seen) {
            seen = Shows("Vellomar Data Recovery Options") && Shows("Automatic identification");
            pathDisabled = dlg->SwapPathView->GetState(sfDisabled);
            Screen.PutKey(kbEsc);
        } else if (dlg == nullptr && seen) {
            Screen.PutKey(kbAltX);
        }
    };
    Screen.PutKey(kbAltO);
    Screen.PutKey(kbEnter);
    App->Run();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(pathDisabled) << "memory swap: the path cannot be edited";
    EXPECT_EQ(App->DrOptions.To_Dialog_Data(), before.To_Dialog_Data());
}

// Paths typed in the options are code page 437 on screen and UTF-8 on disk;
// one the dialog cannot show (beyond its 80 places, or in characters it has
// not) is kept as it was unless edited.
TEST_F(TDrAppTest, OptionPathsAreUtf8OnDiskAndNeverCut) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string longDir = dir.Path + "/" + std::string(90, 'd') + "/\xe6\x97\xa5\xe6\x9c\xac";
    ASSERT_EQ(system(("mkdir -p '" + longDir + "'").c_str()), 0);
    Start(img->Path);
    App->DrOptions.SwapType = swFile;
    App->DrOptions.SwapPath = longDir;
    int opened = 0;
    App->OnIdle = [&] {
        if (Screen.Pending() > 0)
            return;
        if (dynamic_cast<TDrOptionsDlg*>(App->TopView()) != nullptr && opened == 1) {
            ++opened;
            Screen.PutKey(kbTab); // the swap path: left as shown
            Screen.PutKey(kbTab); // excluded entries
            Screen.PutKey(kbTab); // the log
            Screen.PutText(dir.Path + "/Gr\x81\xe1" "e.log");
            Screen.PutKey(kbEnter);
        } else if (App->TopView() == App.get() && opened == 0) {
            ++opened;
            Screen.PutKey(kbAltO);
            Screen.PutKey(kbEnter);
        } else if (App->TopView() == App.get() && opened == 2) {
            ++opened;
            Screen.PutCommand(cmStartRecovery);
        } else if (App->TopView() == App.get() && opened == 3 && App->Drive != nullptr) {
            ++opened;
            Screen.PutKey(kbAltX);
        } else if (App->TopView() != App.get() && opened >= 3) {
            Screen.PutKey(kbAltN); // the quit question
        }
    };
    App->Run();
    EXPECT_EQ(App->DrOptions.LogFileName, dir.Path + "/Gr\xc3\xbc\xc3\x9f" "e.log");
    EXPECT_EQ(App->DrOptions.SwapPath, longDir);
    EXPECT_EQ(Get_Temp_Dir(), longDir + "/");
    EXPECT_EQ(Read_File(dir.Path + "/Gr\xc3\xbc\xc3\x9f" "e.log").rfind("LOG STARTED AT ", 0), 0u);
}

TEST_F(TDrAppTest, OptionsDefaultsAndDialogDataRoundTrip) {
    Start("");
    const RDrOptionsDaten& o = App->DrOptions;
    EXPECT_EQ(o.SwapType, swMemory); // no EMS here
    EXPECT_EQ(o.HvzExclude, "FILE*.CHK;DIR*.CHK;*._DD;PCT*.FIX;DIR0????.*");
    EXPECT_EQ(o.RecOptions, 6);
    EXPECT_EQ(o.BadFileEntryAcceptance, 50);
    EXPECT_TRUE(o.LogFileName.empty());
    EXPECT_FALSE(App->Get_Rec_Options(opRecWithoutFat));
    EXPECT_TRUE(App->Get_Rec_Options(opLfnSupport));
    EXPECT_EQ(App->Get_Cluster_Size(), 0);

    TDrOptionsDlg dlg;
    EXPECT_EQ(dlg.DataSize(), RDrOptionsDaten::DIALOG_BYTES);
    RDrOptionsDaten r = o;
    r.SwapType = swFile;
    r.SwapPath = "/var/tmp";
    r.LogFileName = "Rec.Log";
    r.RecOptions = opRecWithoutFat | opAutoIdentify;
    r.IdentificationStart = 123456789;
    r.BadFileEntryAcceptance = 77;
    auto in = r.To_Dialog_Data();
    dlg.SetData(in.data());
    RDrOptionsDaten::TDialogData out{};
    dlg.GetData(out.data());
    RDrOptionsDaten back = RDrOptionsDaten::From_Dialog_Data(out);
    EXPECT_EQ(back.SwapType, swFile);
    EXPECT_EQ(back.SwapPath, "/var/tmp");
    EXPECT_EQ(back.LogFileName, "Rec.Log"); // not upper-cased
    EXPECT_EQ(back.HvzExclude, o.HvzExclude);
    EXPECT_EQ(back.RecOptions, opRecWithoutFat | opAutoIdentify);
    EXPECT_EQ(back.IdentificationStart, 123456789);
    EXPECT_EQ(back.BadFileEntryAcceptance, 77);
    // "Disk" makes the path editable once the dialog has seen an event.
    TEvent nothing;
    dlg.HandleEvent(nothing);
    EXPECT_FALSE(dlg.SwapPathView->GetState(sfDisabled));
}

TEST_F(TDrAppTest, SwapCheckRefusesTooLittleRoom) {
    Start("");
    App->DrOptions.SwapType = swEMS; // there is none on this platform
    bool told = false;
    App->OnIdle = [&] {
        told = told || Shows("No EMS available (min 8MB)");
        Screen.PutKey(kbEsc);
    };
    EXPECT_FALSE(App->CheckSwap());
    EXPECT_TRUE(told);
    App->DrOptions.SwapType = 7;
    EXPECT_TRUE(App->CheckSwap());
}

TEST(HeapErrorHandler, LowMemoryWarnsOnceThenEndsInOrder) {
    TScratchDir dir;
    std::string log = dir.Path + "/low.log";
    std::string cmd =
        "VELLOMAR_HEAP_LIMIT=3000000 " VM_CRASH_CHILD " lowmem " + log + " 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0)
        out.append(buf.data(), n);
    int st = pclose(f);
    ASSERT_TRUE(WIFEXITED(st)) << out;
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
    std::size_t started = out.find("started, reserve held");
    std::size_t warned = out.find("box: freeing unused");
    std::size_t ended = out.find("box: terminating program");
    ASSERT_NE(started, std::string::npos) << out;
    ASSERT_NE(warned, std::string::npos) << out;
    ASSERT_NE(ended, std::string::npos) << out;
    EXPECT_LT(started, warned);
    EXPECT_LT(warned, ended);
    EXPECT_EQ(out.find("Runtime error"), std::string::npos) << out;
    // The application's shut-down ran.
    std::string text = Read_File(log);
    EXPECT_NE(text.find("Shut down drive informations (please wait)..."), std::string::npos)
        << text;
}

} // namespace

namespace {

// The user's way in: Enter on the selected drive box presses its RECOVER
// button once the idle pass has enabled the command.
TEST_F(TDrAppTest, EnterOnTheDriveBoxStartsTheRecovery) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    Start(img->Path);
    int idles = 0;
    App->OnIdle = [&] {
        if (++idles == 1) {
            Screen.PutKey(kbEnter);
            Screen.PutKey(kbAltX);
        }
    };
    App->Run();
    ASSERT_NE(App->Drive, nullptr) << Snapshot();
    EXPECT_NE(App->Drive->Nfs, nullptr);
    EXPECT_EQ(App->RecoveryStatus->Status, 1024); // DONE
}

} // namespace

namespace {

// Without automatic identification the structure dialog shows the report;
// "Search again" goes on to the next candidate, OK accepts it and the
// collection runs to the end.
TEST_F(TDrAppTest, StructureDialogSearchAgainThenAccept) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    Start(img->Path);
    App->DrOptions.RecOptions = opLfnSupport;
    int idles = 0, dialogs = 0;
    bool sawReport = false;
    App->OnIdle = [&] {
        if (++idles == 1) {
            Screen.PutKey(kbEnter);  // RECOVER
            return;
        }
        if (Shows("Drive structure") && Screen.Pending() == 0) {
            sawReport = sawReport || Shows("Cluster size: 8");
            // First search again (Alt+S, the button "~S~earch again"), then OK.
            Screen.PutKey(++dialogs == 1 ? kbAltS : kbEnter);
        } else if (App->Drive != nullptr && App->Drive->Nfs != nullptr && Screen.Pending() == 0) {
            Screen.PutKey(kbAltX);
        }
    };
    App->Run();
    EXPECT_TRUE(sawReport) << Snapshot();
    EXPECT_EQ(dialogs, 2);
    ASSERT_NE(App->Drive, nullptr);
    EXPECT_NE(App->Drive->Nfs, nullptr);
    EXPECT_EQ(App->Drive->Cluster.Size, 8);
}

// A larger terminal: the memory gadgets keep to the bottom-right corner.
TEST_F(TDrAppTest, MemoryGadgetsFollowTheCornerWhenTheScreenGrows) {
    Start("");
    const TRect before = App->MoreHeap->GetBounds();
    App->ChangeBounds(TRect(0, 0, 100, 30));
    EXPECT_EQ(App->MoreHeap->GetBounds(),
              TRect(before.A.X + 20, before.A.Y + 5, before.B.X + 20, before.B.Y + 5));
}

} // namespace
