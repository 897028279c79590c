// Every command of the menus and the status line on the memory screen, in
// the state where it is offered: which commands the idle pass enables, what
// each key or command shows, the quit question, the moves between the drive
// boxes, the place of the step windows and the swap room check.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/TDrAppTestSupport.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "tv/platform/KeyDecoder.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TWindow.h"
#include "ui/TActionWindow.h"
#include "ui/TDrive.h"
#include "ui/TDriveView.h"

namespace {

// The states a command is offered in.
enum class EState {
    NoDisk,      // no disk was found: no drive box
    OnBox,       // drive box 128 is current, no drive object
    DriveObject, // as OnBox, and a drive object exists (identification cancelled)
    OnWindow,    // a tileable window over the drive box is current
    DiskFull,    // as OnBox, swap to disk with 9 999 999 bytes free
};

const char* Name(EState S) {
    switch (S) {
    case EState::NoDisk:
        return "no disk";
    case EState::OnBox:
        return "on the drive box";
    case EState::DriveObject:
        return "with a drive object";
    case EState::OnWindow:
        return "on another window";
    case EState::DiskFull:
        return "disk swap too small";
    }
    return "?";
}

// One input: a key, or (Key 0) a command event.
struct RInput {
    Word Key = 0;
    Word Command = 0;
};

class TDrAppCommandsTest : public TDrAppTest {
protected:
    // The application in state S; false when the disk image cannot be had.
    bool Enter(EState S, std::string* Why) {
        const RDiskImage* img = nullptr;
        if (S != EState::NoDisk && (img = Disk_Image(1, "boot", Why)) == nullptr)
            return false;
        Start(img != nullptr ? img->Path : "");
        if (S == EState::DriveObject)
            App->Drive = TDrive::Init(FIRST_DISK_DRIVE);
        if (S == EState::OnWindow) {
            auto* w = new TWindow(TRect(2, 2, 40, 12), "Notes", wnNoNumber);
            w->Options |= ofTileable;
            App->Desktop->Insert(w);
        }
        if (S == EState::DiskFull) {
            App->DrOptions.SwapType = swFile;
            App->FakeSwapRoom = 9999999;
        }
        return true;
    }
    // Text is on the screen, or inside the modal view on top.
    bool Reads(const std::string& Text) const {
        return Shows(Text) || Top_Text().find(Text) != std::string::npos;
    }
};

// The idle pass keeps the command set in step with the screen. Loading a
// recovery file is offered exactly where a recovery could be started.
TEST_F(TDrAppCommandsTest, IdleEnablesWhatTheStateOffers) {
    constexpr EState STATES[] = {EState::NoDisk, EState::OnBox, EState::DriveObject,
                                 EState::OnWindow};
    struct RCase {
        Word Command;
        bool Enabled[4]; // in the order of STATES
    };
    const RCase cases[] = {
        {cmStartRecovery, {false, true, false, false}},
        {cmLoadRecovery, {false, true, false, false}},
        {cmSaveRecovery, {false, false, false, false}},
        {cmCreateLFN, {false, false, false, false}},
        {cmCopyfile, {false, false, false, false}},
        {cmViewfile, {false, false, false, false}},
        {cmNext, {true, true, true, true}},
        {cmPrev, {true, true, true, true}},
        {cmTile, {false, false, false, true}},
        {cmCascade, {false, false, false, true}},
        {cmAbout, {true, true, true, true}},
        {cmDrOptions, {true, true, true, true}},
        {cmDosShell, {true, true, true, true}},
        {cmQuit, {true, true, true, true}},
        {cmMenu, {true, true, true, true}},
        {cmCut, {false, false, false, false}},
        {cmSave, {false, false, false, false}},
        {cmCloseAll, {false, false, false, false}},
    };
    for (int s = 0; s < 4; ++s) {
        std::string why;
        if (!Enter(STATES[s], &why))
            GTEST_SKIP() << why;
        App->TDrApp::Idle();
        for (const RCase& c : cases)
            EXPECT_EQ(TView::CommandEnabled(c.Command), c.Enabled[s])
                << "command " << c.Command << " " << Name(STATES[s]);
        App.reset();
    }
}

// Each key or command in its state: the inputs come at the first idle pass
// (the screen is up and the commands are set), then Esc closes what opened
// and finally Alt+X ends the program.
TEST_F(TDrAppCommandsTest, KeysAndCommandsDoWhatTheyOffer) {
    struct RCase {
        const char* What;
        EState State;
        std::vector<RInput> Inputs;
        std::vector<std::string> Shown; // seen on the screen while it ran
        Word Reached;                   // must reach the application (0: none)
        Word NotReached;                // must not reach it (0: none)
        bool EndsAlone = false;         // the inputs end the program
        bool Shell = false;             // the shell ran once, the screen came back
        std::string After = "";         // on the screen at the end
    };
    const RCase cases[] = {
        {"F10 Enter", EState::OnBox, {{kbF10}, {kbEnter}}, {"Start recovery"}, 0, 0},
        {"Alt+F",
         EState::OnBox,
         {{kbAltF}},
         {"Start recovery", "Create Longname batch", "Copy file(s)        F7",
          "View file           F8", "Save recovery       F2", "Load recovery       F3", "Dos Shell",
          "Exit             ALT-X"},
         0,
         0},
        {"Alt+O Enter",
         EState::OnBox,
         {{kbAltO}, {kbEnter}},
         {"Vellomar Data Recovery Options"},
         cmDrOptions,
         0},
        {"Alt+O", EState::OnBox, {{kbAltO}}, {"Data recovery"}, 0, 0},
        {"Alt+H", EState::OnBox, {{kbAltH}}, {"About..."}, 0, 0},
        {"cmDrOptions",
         EState::NoDisk,
         {{0, cmDrOptions}},
         {"Vellomar Data Recovery Options"},
         cmDrOptions,
         0},
        {"Alt+H Enter",
         EState::OnBox,
         {{kbAltH}, {kbEnter}},
         {"VELLOMAR - Data Recovery V1.19"},
         cmAbout,
         0},
        {"cmAbout", EState::NoDisk, {{0, cmAbout}}, {"VELLOMAR - Data Recovery V1.19"}, cmAbout, 0},
        {"Alt+F d",
         EState::OnBox,
         {{kbAltF}, {Key_From_Char('d')}},
         {},
         cmDosShell,
         0,
         false,
         true,
         "HD 128"},
        {"cmDosShell", EState::NoDisk, {{0, cmDosShell}}, {}, cmDosShell, 0, false, true},
        {"Alt+X", EState::OnBox, {{kbAltX}}, {}, cmQuit, 0, true},
        {"Alt+F x", EState::OnBox, {{kbAltF}, {Key_From_Char('x')}}, {}, cmQuit, 0, true},
        {"F7", EState::OnBox, {{kbF7}}, {}, 0, cmCopyfile},
        {"F8", EState::OnBox, {{kbF8}}, {}, 0, cmViewfile},
        {"F2", EState::OnBox, {{kbF2}}, {}, 0, cmSaveRecovery},
        {"F3", EState::OnBox, {{kbF3}}, {"Load previous recovery"}, cmLoadRecovery, 0},
        {"F3", EState::DriveObject, {{kbF3}}, {}, 0, cmLoadRecovery},
        {"Alt+F t", EState::NoDisk, {{kbAltF}, {Key_From_Char('t')}}, {}, 0, cmStartRecovery},
        {"Alt+F b", EState::OnBox, {{kbAltF}, {Key_From_Char('b')}}, {}, 0, cmCreateLFN},
        {"Enter", EState::DriveObject, {{kbEnter}}, {}, 0, cmStartRecovery},
        {"Alt+F3", EState::OnBox, {{kbAltF3}}, {}, 0, 0, false, false, "HD 128"},
        {"cmStartRecovery", EState::OnWindow, {{0, cmStartRecovery}}, {}, cmStartRecovery, 0},
        {"cmStartRecovery",
         EState::DiskFull,
         {{0, cmStartRecovery}},
         {"No sufficient disk space available (min 10MB)"},
         cmStartRecovery,
         0},
    };
    for (const RCase& c : cases) {
        std::string why;
        if (!Enter(c.State, &why))
            GTEST_SKIP() << why;
        bool drive = App->Drive != nullptr;
        int suspends = Screen.SuspendCount(), resumes = Screen.ResumeCount();
        std::vector<bool> seen(c.Shown.size(), false);
        int idles = 0;
        bool quitQueued = false;
        App->OnIdle = [&] {
            for (std::size_t i = 0; i < c.Shown.size(); ++i)
                seen[i] = seen[i] || Reads(c.Shown[i]);
            if (++idles == 1) {
                for (const RInput& in : c.Inputs)
                    if (in.Key != 0)
                        Screen.PutKey(in.Key);
                    else
                        Screen.PutCommand(in.Command);
            } else if (idles <= 4) {
                Screen.PutKey(kbEsc);
            } else if (idles <= 8) {
                quitQueued = true;
                Screen.PutKey(kbAltX);
            } else if (idles <= 12) {
                // A recovery started by mistake asks "Cancel Action?" until
                // Yes; past that the guard ends what is left.
                Screen.PutKey(kbAltY);
            }
        };
        App->Run();
        std::string at = std::string(c.What) + ", " + Name(c.State);
        for (std::size_t i = 0; i < c.Shown.size(); ++i)
            EXPECT_TRUE(seen[i]) << at << ": never showed " << c.Shown[i];
        if (c.Reached != 0) {
            EXPECT_TRUE(App->Received(c.Reached)) << at;
        }
        if (c.NotReached != 0) {
            EXPECT_FALSE(App->Received(c.NotReached)) << at;
        }
        EXPECT_EQ(!quitQueued, c.EndsAlone) << at;
        EXPECT_EQ(Screen.SuspendCount() - suspends, c.Shell ? 1 : 0) << at;
        EXPECT_EQ(Screen.ResumeCount() - resumes, c.Shell ? 1 : 0) << at;
        EXPECT_FALSE(Screen.Suspended()) << at;
        if (!c.After.empty()) {
            EXPECT_TRUE(Shows(c.After)) << at << "\n" << Snapshot();
        }
        // Nothing here starts a recovery.
        EXPECT_EQ(App->Drive != nullptr, drive) << at;
        EXPECT_EQ(App->Starved, 0) << at;
        App.reset();
    }
}

// Tab and F6 go to the next drive box, Shift+Tab and Shift+F6 back; both
// wrap round.
TEST_F(TDrAppCommandsTest, NextAndPrevMoveBetweenTheDriveBoxes) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    struct RCase {
        std::vector<Word> Keys;
        Integer Current;
    };
    const RCase cases[] = {
        {{}, 128},
        {{kbTab}, 129},
        {{kbTab, kbTab}, 128},
        {{kbF6}, 129},
        {{kbShiftTab}, 129},
        {{kbTab, kbShiftTab}, 128},
        {{kbShiftF6}, 129},
        {{kbTab, kbTab, kbTab}, 129},
    };
    for (const RCase& c : cases) {
        Start(std::vector<std::string>{img->Path, img->Path});
        for (Word k : c.Keys)
            Screen.PutKey(k);
        Screen.PutKey(kbAltX);
        App->Run();
        std::string keys;
        for (Word k : c.Keys)
            keys += std::to_string(k) + " ";
        EXPECT_EQ(App->Get_Current_Drive_View(), c.Current) << "keys " << keys;
        EXPECT_TRUE(TView::CommandEnabled(cmStartRecovery)) << "keys " << keys;
        App.reset();
    }
}

// The step windows keep clear of the drive's own box: rows 3 to 12 for the
// second row of boxes (131..133), 13 to 22 for the first (128..130). The
// recovery runs with disk swap and exactly the 10 000 000 bytes it needs.
TEST_F(TDrAppCommandsTest, StepWindowsOpenAwayFromTheDriveBox) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    struct RCase {
        Integer Drive;
        int Top; // desktop row of the windows' upper corner: Y + 3
    };
    const RCase cases[] = {{131, 3}, {128, 13}};
    for (const RCase& c : cases) {
        Start(std::vector<std::string>(4, img->Path));
        App->DrOptions.SwapType = swFile;
        App->FakeSwapRoom = 10000000;
        App->Desktop->ForEach([&](TView* p) {
            auto* box = dynamic_cast<TDriveView*>(p);
            if (box != nullptr && box->DrvNo == c.Drive)
                box->Select();
        });
        ASSERT_EQ(App->Get_Current_Drive_View(), c.Drive);
        std::map<std::string, TRect> bounds;
        std::map<std::string, bool> titleOnScreen;
        App->OnUpdate = [&] {
            App->Desktop->ForEach([&](TView* p) {
                auto* w = dynamic_cast<TActionWindow*>(p);
                if (w == nullptr || bounds.count(w->Title) != 0)
                    return;
                bounds[w->Title] = w->GetBounds();
                // The desktop starts below the menu line.
                titleOnScreen[w->Title] =
                    Screen.RowUtf8(w->GetBounds().A.Y + 1).find(w->Title) != std::string::npos;
            });
        };
        App->OnIdle = [&] {
            if (App->TopView() == App.get())
                Screen.PutKey(kbAltX);
            else if (Reads("Do you want to save the current recovery?"))
                Screen.PutKey(kbAltN);
        };
        Screen.PutCommand(cmStartRecovery);
        App->Run();
        ASSERT_NE(App->Drive, nullptr) << "drive " << c.Drive << "\n" << Snapshot();
        EXPECT_EQ(App->Drive->Drive, c.Drive);
        for (const char* t : {"Structure Identification", "Collect Cluster"}) {
            ASSERT_EQ(bounds.count(t), 1u) << t << " never opened, drive " << c.Drive;
            EXPECT_EQ(bounds[t], TRect(0, c.Top, 61, c.Top + 9)) << t << ", drive " << c.Drive;
            EXPECT_TRUE(titleOnScreen[t]) << t << ", drive " << c.Drive;
        }
        App.reset();
    }
}

// The least room per swap type, at the boundary; an unknown type lets the
// recovery go on after telling.
TEST_F(TDrAppCommandsTest, SwapCheckBoundaries) {
    struct RCase {
        Word SwapType;
        Longint Room;
        bool Result;
        const char* Message; // "" for none
        const char* SwapDir = nullptr; // for the swap files; nullptr: as it is
    };
    const RCase cases[] = {
        {swFile, 9999999, false, "No sufficient disk space available (min 10MB)"},
        // The options only warn about it; the swap files could not be made.
        {swFile, 10000000, false, "Path not found!", "/nonexistent/vellomar-swap"},
        {swFile, 10000000, true, ""},
        {swMemory, 7999999, false, "Not enough memory available (min 8MB)."},
        {swMemory, 8000000, true, ""},
        {swEMS, 7999999, false, "No EMS available (min 8MB)"},
        {swEMS, 8000000, true, ""},
        {7, 0, true, "Unknown swap type. Go into OPTIONS."},
    };
    Start("");
    const std::string swapDir = Get_Temp_Dir();
    for (const RCase& c : cases) {
        Set_Temp_Dir(c.SwapDir != nullptr ? c.SwapDir : swapDir);
        App->DrOptions.SwapType = c.SwapType;
        App->FakeSwapRoom = c.Room;
        std::string shown;
        App->OnIdle = [&] {
            if (shown.empty())
                shown = Top_Text();
            Screen.PutKey(kbEsc);
        };
        EXPECT_EQ(App->CheckSwap(), c.Result) << c.SwapType << " " << c.Room;
        if (*c.Message != '\0')
            EXPECT_NE(shown.find(c.Message), std::string::npos)
                << c.SwapType << " " << c.Room << "\n"
                << shown;
        else
            EXPECT_TRUE(shown.empty()) << c.SwapType << " " << c.Room << "\n" << shown;
    }
    Set_Temp_Dir(swapDir);
}

} // namespace
