// Menus and the status line.

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "tv/platform/KeyDecoder.h"
#include "tv/views/TDialog.h"
#include "tv/views/TMenuBar.h"
#include "tv/views/TStatusLine.h"

namespace {

constexpr Word cmOpen = 200, cmSaveIt = 201, cmExport = 202, cmAboutIt = 203;

TMenuBar* MakeMenuBar(TRect R) {
    R.B.Y = R.A.Y + 1;
    return new TMenuBar(
        R, NewMenu(NewSubMenu(
               "~F~ile", hcNoContext,
               NewMenu(NewItem("~O~pen", "F3", kbF3, cmOpen, hcNoContext,
                               NewItem("~S~ave", "F2", kbF2, cmSaveIt, hcNoContext,
                                       NewLine(NewItem("~E~xport", "", 0, cmExport, hcNoContext,
                                                       NewItem("E~x~it", "Alt-X", kbAltX, cmQuit,
                                                               hcNoContext, nullptr)))))),
               NewSubMenu("~H~elp", hcNoContext,
                          NewMenu(NewItem("~A~bout", "", 0, cmAboutIt, hcNoContext, nullptr)),
                          nullptr))));
}

TStatusLine* MakeStatusLine(TRect R) {
    R.A.Y = R.B.Y - 1;
    return new TStatusLine(
        R, NewStatusDef(0, 0xFFFF,
                        NewStatusKey("~F10~ Menu", kbF10, cmMenu,
                                     NewStatusKey("~F7~ Export", kbF7, cmExport,
                                                  NewStatusKey("~Alt+F3~ Close", kbAltF3, cmClose,
                                                               StdStatusKeys(nullptr)))),
                        nullptr));
}

class MenuTest : public ViewsTest {
protected:
    void MakeApp() override { App = std::make_unique<TTestApp>(&MakeStatusLine, &MakeMenuBar); }
};

} // namespace

TEST_F(MenuTest, KeysOpenMoveAndChooseInTheMenus) {
    struct RCase {
        const char* What;
        std::vector<Word> Keys;
        std::vector<Word> Want;
    } cases[] = {
        {"Alt+F, Enter: the first item", {kbAltF, kbEnter}, {cmOpen}},
        {"Alt+F, Down, Enter", {kbAltF, kbDown, kbEnter}, {cmSaveIt}},
        {"the separator is skipped", {kbAltF, kbDown, kbDown, kbEnter}, {cmExport}},
        {"Up wraps round", {kbAltF, kbUp, kbUp, kbEnter}, {cmExport}},
        {"a hot letter inside", {kbAltF, 'e'}, {cmExport}},
        {"Right goes to the next menu", {kbAltF, kbRight, kbEnter}, {cmAboutIt}},
        {"F10 highlights, Enter opens", {kbF10, kbEnter, kbEnter}, {cmOpen}},
        {"F10 then a letter", {kbF10, 'h', 'a'}, {cmAboutIt}},
        {"Esc closes the box, Esc leaves", {kbAltF, kbEsc, kbEsc}, {}},
        {"item keys work while closed", {kbF2}, {cmSaveIt}},
    };
    for (const RCase& c : cases) {
        App->Commands.clear();
        for (Word k : c.Keys)
            Screen.PutKey(k < 0x100 ? Key_From_Char(static_cast<Byte>(k)) : k);
        App->RunQueued();
        EXPECT_EQ(App->Commands, c.Want) << c.What;
        EXPECT_EQ(TProgram::MenuBar->Current, nullptr) << c.What;
    }
}

TEST_F(MenuTest, AnOpenMenuIsDrawnUnderItsTitle) {
    std::vector<std::string> rows;
    App->OnIdle = [&] {
        if (rows.empty())
            for (int y = 0; y < 8; ++y)
                rows.push_back(Screen.RowUtf8(y, 0, 24));
    };
    Screen.PutKey(kbAltF);
    App->RunQueued();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "  File  Help            ");
    EXPECT_EQ(rows[1], "░ ┌─────────────┐ ░░░░░░");
    EXPECT_EQ(rows[2], "░ │ Open     F3 │ ░░░░░░");
    EXPECT_EQ(rows[3], "░ │ Save     F2 │ ░░░░░░");
    EXPECT_EQ(rows[4], "░ ├─────────────┤ ░░░░░░");
    EXPECT_EQ(rows[5], "░ │ Export      │ ░░░░░░");
    EXPECT_EQ(rows[6], "░ │ Exit  Alt-X │ ░░░░░░");
    EXPECT_EQ(rows[7], "░ └─────────────┘ ░░░░░░");
}

TEST_F(MenuTest, DisabledCommandsGreyTheirItemsAndCannotBeChosen) {
    TView::DisableCommand(cmSaveIt);
    App->Idle();
    TMenuItem* save = TProgram::MenuBar->HotKey(kbF2);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->Disabled);

    std::vector<Byte> attrs;
    App->OnIdle = [&] {
        if (attrs.empty())
            attrs = {Screen.AttrAt(5, 2), Screen.AttrAt(5, 3)};
    };
    App->Commands.clear();
    // Down skips the disabled item; its key does nothing while closed.
    Screen.PutKey(kbAltF);
    App->RunQueued();
    ASSERT_EQ(attrs.size(), 2u);
    TPalette& p = *TProgram::Application->GetPalette();
    EXPECT_EQ(attrs[0], p[5]); // Open: selected
    EXPECT_EQ(attrs[1], p[3]); // Save: disabled
    Screen.PutKey(kbAltF);
    Screen.PutKey(kbDown);
    Screen.PutKey(kbEnter);
    Screen.PutKey(kbF2);
    App->RunQueued();
    EXPECT_EQ(App->Commands, (std::vector<Word>{cmExport}));
}

TEST_F(MenuTest, StatusKeysBecomeCommandsEvenInModalLoops) {
    // Visible keys greyed while disabled; hidden keys only when enabled.
    TView::DisableCommand(cmExport);
    App->Idle();
    TPalette& p = *TProgram::Application->GetPalette();
    EXPECT_EQ(Row(24, 0, 30), " F10 Menu  F7 Export  Alt+F3 C");
    EXPECT_EQ(Screen.AttrAt(1, 24), p[4]);  // the key name: shortcut
    EXPECT_EQ(Screen.AttrAt(5, 24), p[2]);  // normal text
    EXPECT_EQ(Screen.AttrAt(12, 24), p[3]); // disabled

    App->Commands.clear();
    Screen.PutKey(kbF7);    // disabled: nothing
    Screen.PutKey(kbF6);    // cmNext is off without windows: nothing
    Screen.PutKey(kbAltF3); // cmClose is off too
    App->RunQueued();
    EXPECT_TRUE(App->Commands.empty());

    TView::EnableCommand(cmExport);
    // Inside a modal dialog the status line still converts keys; the dialog
    // does not take the command, the loop goes on.
    auto* d = new TDialog(TRect(0, 0, 30, 8), "D");
    Screen.PutKey(kbF7);
    Screen.PutClick({12, 24}); // the "F7 Export" item
    Screen.PutKey(kbEsc);
    std::vector<Word> seen;
    class TSpy : public TView {
    public:
        TSpy(std::vector<Word>& S) : TView(TRect(0, 0, 1, 1)), Seen(S) { Options |= ofPostProcess; }
        void HandleEvent(TEvent& E) override {
            if (E.What == evCommand)
                Seen.push_back(E.Message.Command);
        }
        std::vector<Word>& Seen;
    };
    d->Insert(new TSpy(seen));
    EXPECT_EQ(TProgram::Desktop->ExecView(d), cmCancel);
    delete d;
    EXPECT_EQ(seen, (std::vector<Word>{cmExport, cmExport, cmCancel}));

    // Alt+X quits the program's own loop.
    Screen.PutKey(kbAltX);
    Screen.PutCommand(999); // never reached
    App->Run();
    EXPECT_EQ(App->Commands, (std::vector<Word>{}));
    EXPECT_EQ(Screen.Pending(), 1u);
}

TEST_F(MenuTest, StatusLineFollowsTheHelpContext) {
    auto* line = TProgram::StatusLine;
    TStatusDef* second =
        NewStatusDef(100, 200, NewStatusKey("~F1~ Special", kbF1, 300, nullptr), nullptr);
    // Put the special definition first so that context 150 finds it.
    second->Next = line->Defs;
    line->Defs = second;
    auto* d = new TDialog(TRect(0, 0, 30, 8), "D");
    d->HelpCtx = 150;
    std::string shown;
    App->OnIdle = [&] {
        if (shown.empty())
            shown = Row(24, 0, 12);
    };
    TProgram::Desktop->ExecView(d);
    delete d;
    EXPECT_EQ(shown, " F1 Special ");
    App->Idle();
    EXPECT_EQ(Row(24, 0, 10), " F10 Menu ");
}
