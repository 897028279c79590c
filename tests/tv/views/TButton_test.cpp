// Buttons, labels, static texts and message boxes.

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "tv/platform/KeyDecoder.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TButton.h"
#include "tv/views/TDialog.h"
#include "tv/views/TInputLine.h"
#include "tv/views/TLabel.h"
#include "tv/views/TStaticText.h"

namespace {

// A non-modal dialog on the desktop with an input line, a default and a
// plain button; the commands the buttons send end up in App->Commands.
struct RButtons {
    TDialog* Dialog;
    TInputLine* Input;
    TButton* Ok;
    TButton* Other;
};

RButtons MakeButtons() {
    RButtons r;
    r.Dialog = new TDialog(TRect(0, 0, 40, 10), "D");
    r.Input = new TInputLine(TRect(2, 1, 20, 2), 20);
    r.Ok = new TButton(TRect(2, 3, 12, 5), "O~K~", 200, bfDefault);
    r.Other = new TButton(TRect(14, 3, 26, 5), "~R~etry", 201, bfNormal);
    r.Dialog->Insert(r.Input);
    r.Dialog->Insert(r.Ok);
    r.Dialog->Insert(r.Other);
    TProgram::Desktop->Insert(r.Dialog);
    r.Dialog->SelectNext(false);
    return r;
}

} // namespace

TEST_F(ViewsTest, ButtonsPressByKeysClickAndDefault) {
    RButtons b = MakeButtons();
    ASSERT_EQ(b.Dialog->Current, b.Input);
    TPoint other = b.Other->MakeGlobal({3, 0});
    struct RCase {
        const char* What;
        std::vector<Word> Keys;
        bool Click;
        std::vector<Word> Want;
    } cases[] = {
        {"Enter presses the default", {kbEnter}, false, {200}},
        {"Alt+letter from anywhere", {kbAltR}, false, {201}},
        {"a plain letter goes to the input line", {'r'}, false, {}},
        {"a click", {}, true, {201}},
        // A click does not move the focus; Tab does. The focused button
        // takes the default role, Space and Enter press it.
        {"Space on the focused button", {kbTab, kbTab, kbSpace}, false, {201}},
        {"Enter presses the focused button", {kbEnter}, false, {201}},
        {"a plain letter once no input line takes it", {'k'}, false, {200}},
    };
    for (const RCase& c : cases) {
        App->Commands.clear();
        for (Word k : c.Keys)
            Screen.PutKey(k < 0x100 ? Key_From_Char(static_cast<Byte>(k)) : k);
        if (c.Click)
            Screen.PutClick(other);
        App->RunQueued();
        EXPECT_EQ(App->Commands, c.Want) << c.What;
    }
}

TEST_F(ViewsTest, ButtonsGreyWhileTheirCommandIsDisabled) {
    RButtons b = MakeButtons();
    Byte normal = static_cast<Byte>(b.Other->GetColor(1));
    Byte greyed = static_cast<Byte>(b.Other->GetColor(4));
    TPoint at = b.Other->MakeGlobal({2, 0});
    EXPECT_EQ(Screen.AttrAt(at.X, at.Y), normal);

    TView::DisableCommand(201);
    App->Idle(); // broadcasts cmCommandSetChanged
    EXPECT_TRUE(b.Other->GetState(sfDisabled));
    EXPECT_EQ(Screen.AttrAt(at.X, at.Y), greyed);
    App->Commands.clear();
    Screen.PutKey(kbAltR);
    Screen.PutClick(b.Other->MakeGlobal({3, 0}));
    App->RunQueued();
    EXPECT_TRUE(App->Commands.empty());

    TView::EnableCommand(201);
    App->Idle();
    EXPECT_FALSE(b.Other->GetState(sfDisabled));
    EXPECT_EQ(Screen.AttrAt(at.X, at.Y), normal);
}

TEST_F(ViewsTest, LabelsFocusTheirLinkAndLightUpWithIt) {
    auto* d = new TDialog(TRect(0, 0, 40, 10), "D");
    auto* first = new TInputLine(TRect(12, 1, 30, 2), 10);
    auto* second = new TInputLine(TRect(12, 3, 30, 4), 10);
    auto* l1 = new TLabel(TRect(1, 1, 11, 2), "~N~ame", first);
    auto* l2 = new TLabel(TRect(1, 3, 11, 4), "~M~ask", second);
    d->Insert(first);
    d->Insert(l1);
    d->Insert(second);
    d->Insert(l2);
    TProgram::Desktop->Insert(d);
    d->SelectNext(false);
    EXPECT_TRUE(l1->Light);
    EXPECT_FALSE(l2->Light);
    Screen.PutKey(kbAltM);
    App->RunQueued();
    EXPECT_EQ(d->Current, second);
    EXPECT_TRUE(l2->Light);
    EXPECT_FALSE(l1->Light);
    Screen.PutClick(l1->MakeGlobal({2, 0}));
    App->RunQueued();
    EXPECT_EQ(d->Current, first);
    // Lit in the selected colours, the hot letter in its own.
    TPoint at = l1->MakeGlobal({1, 0});
    EXPECT_EQ(Screen.AttrAt(at.X, at.Y), static_cast<Byte>(l1->GetColor(4)));
    EXPECT_EQ(Screen.AttrAt(at.X + 1, at.Y), static_cast<Byte>(l1->GetColor(2)));
}

TEST_F(ViewsTest, StaticTextWrapsWordsCentresAfterChar3AndBreaksAt13) {
    struct RCase {
        std::string Text;
        int Width;
        std::vector<std::string> Lines;
        std::vector<bool> Centred;
    } cases[] = {
        {"one two three four", 9, {"one two", "three", "four"}, {false, false, false}},
        {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}, {false, false, false}},
        {"\x03"
         "centre\r\nplain",
         10,
         {"centre", "plain"},
         {true, false}},
        {"a\r\rb", 10, {"a", "", "b"}, {false, false, false}},
    };
    for (const RCase& c : cases) {
        std::vector<RWrappedLine> lines = Wrap_Static_Text(c.Text, c.Width);
        std::vector<std::string> texts;
        std::vector<bool> centred;
        for (const RWrappedLine& l : lines) {
            texts.push_back(l.Text);
            centred.push_back(l.Centred);
        }
        EXPECT_EQ(texts, c.Lines) << c.Text;
        EXPECT_EQ(centred, c.Centred) << c.Text;
    }
    auto* d = new TDialog(TRect(0, 0, 20, 6), "D");
    d->Insert(new TStaticText(TRect(1, 1, 19, 3), "\x03Hi\rleft"));
    TProgram::Desktop->Insert(d);
    EXPECT_EQ(Row(2, 1, 18), "        Hi        ");
    EXPECT_EQ(Row(3, 1, 18), "left              ");
}

TEST_F(ViewsTest, MessageBoxShowsTitleTextAndButtonsInOrder) {
    std::vector<std::string> rows;
    App->OnIdle = [&] {
        if (rows.empty())
            for (int y = 0; y < 25; ++y)
                rows.push_back(Screen.RowText(y));
    };
    Word r = MessageBox("Copy 100% of a:b.txt?",
                        mfConfirmation | mfCancelButton | mfYesButton | mfNoButton | mfOKButton);
    EXPECT_EQ(r, cmCancel); // the guard ended the box as Esc would
    ASSERT_EQ(rows.size(), 25u);
    auto rowWith = [&](const std::string& S) {
        for (int y = 0; y < 25; ++y)
            if (rows[y].find(S) != std::string::npos)
                return y;
        return -1;
    };
    int title = rowWith(" Confirm ");
    ASSERT_GE(title, 0);
    EXPECT_EQ(rowWith("Copy 100% of a:b.txt?"), title + 2); // no % processing
    // Four buttons do not fit the usual 40 columns: the box widens.
    std::string buttons = rows[title + 6];
    std::size_t yes = buttons.find("Yes"), no = buttons.find("No"), ok = buttons.find("OK"),
                cancel = buttons.find("Cancel");
    ASSERT_NE(cancel, std::string::npos);
    EXPECT_LT(yes, no);
    EXPECT_LT(no, ok);
    EXPECT_LT(ok, cancel);
    EXPECT_EQ(buttons.find('\xBA') != std::string::npos, true);
    EXPECT_LT(buttons.find('\xBA'), yes);
    EXPECT_GT(buttons.rfind('\xBA'), cancel + 8);
}

TEST_F(ViewsTest, MessageBoxAnswersByKeysEscAndCloseIcon) {
    struct RCase {
        const char* What;
        Word Flags;
        std::vector<Word> Keys;
        bool CloseIcon;
        Word Want;
    } cases[] = {
        {"Enter on the first button",
         mfError | mfOKButton | mfCancelButton,
         {kbEnter},
         false,
         cmOK},
        {"Tab then Enter",
         mfError | mfOKButton | mfCancelButton,
         {kbTab, kbEnter},
         false,
         cmCancel},
        {"hot key", mfConfirmation | mfYesButton | mfNoButton, {kbAltN}, false, cmNo},
        {"plain hot letter",
         mfConfirmation | mfYesButton | mfNoButton,
         {0x1579 /* y */},
         false,
         cmYes},
        {"Esc", mfConfirmation | mfYesButton | mfNoButton, {kbEsc}, false, cmCancel},
        {"close icon", mfWarning | mfOKButton, {}, true, cmCancel},
    };
    for (const RCase& c : cases) {
        for (Word k : c.Keys)
            Screen.PutKey(k);
        if (c.CloseIcon) {
            // The box is centred: 40 x 9 on the 80 x 23 desktop.
            Screen.PutClick({20 + 3, 1 + 7});
        }
        EXPECT_EQ(MessageBox("Question", c.Flags), c.Want) << c.What;
    }
    EXPECT_EQ(App->Starved, 0);
}

TEST(MessageBoxNoScreen, AnswersTheMostCarefulButtonWithoutAnApplication) {
    ASSERT_EQ(TProgram::Application, nullptr);
    EXPECT_EQ(MessageBox("x", mfError | mfOKButton | mfCancelButton), cmCancel);
    EXPECT_EQ(MessageBox("x", mfConfirmation | mfYesButton | mfNoButton), cmNo);
    EXPECT_EQ(MessageBox("x", mfInformation | mfOKButton), cmOK);
    EXPECT_EQ(MessageBox("x", mfInformation | mfYesButton), cmYes);
}
