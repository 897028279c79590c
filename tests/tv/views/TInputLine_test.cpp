// Input lines, radio buttons and check boxes.

#include <cstring>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "tv/platform/KeyDecoder.h"
#include "tv/views/TCluster.h"
#include "tv/views/TDialog.h"
#include "tv/views/TInputLine.h"

namespace {

// A dialog on the desktop with the given controls, the first one focused.
TDialog* Host(std::initializer_list<TView*> Controls) {
    auto* d = new TDialog(TRect(0, 0, 60, 14), "D");
    for (TView* v : Controls)
        d->Insert(v);
    TProgram::Desktop->Insert(d);
    d->SelectNext(false);
    return d;
}

struct RKey {
    Word Code;
    Word Shift = 0;
};

void Type(TView* Receiver, const std::vector<RKey>& Keys) {
    for (const RKey& k : Keys) {
        TEvent e;
        e.What = evKeyDown;
        e.KeyDown.KeyCode = k.Code;
        e.KeyDown.ShiftState = k.Shift;
        Receiver->HandleEvent(e);
    }
}

std::vector<RKey> Text(const std::string& S) {
    std::vector<RKey> keys;
    for (char c : S)
        keys.push_back({Key_From_Char(static_cast<Byte>(c))});
    return keys;
}

} // namespace

TEST_F(ViewsTest, InputLineEditsWithTheEditingKeys) {
    struct RCase {
        const char* What;
        std::string Start;
        std::vector<RKey> Keys;
        std::string Want;
        int WantPos;
    } cases[] = {
        {"typing replaces the selection", "old", Text("new"), "new", 3},
        {"End then type appends", "ab", {{kbEnd}, {Key_From_Char('c')}}, "abc", 3},
        {"Home, Del", "abc", {{kbHome}, {kbDel}}, "bc", 0},
        {"Backspace after Left", "abc", {{kbEnd}, {kbLeft}, {kbBack}}, "ac", 1},
        {"Backspace on the selection clears it", "abc", {{kbBack}}, "", 0},
        {"insert in the middle", "ac", {{kbHome}, {kbRight}, {Key_From_Char('b')}}, "abc", 2},
        {"Ins switches to overwrite", "abc", {{kbHome}, {kbIns}, {Key_From_Char('X')}}, "Xbc", 1},
        {"the length stops at MaxLen", "", Text("0123456789AB"), "0123456789", 10},
        {"code page 437 characters",
         "",
         {{Key_From_Char(0x84)}, {Key_From_Char(0xE1)}},
         "\x84\xE1",
         2},
        {"control keys are not text", "a", {{kbEnd}, {kbTab}, {kbEnter}, {kbEsc}}, "a", 1},
        {"Ctrl+Left jumps words",
         "one two",
         {{kbEnd}, {kbCtrlLeft}, {Key_From_Char('_')}},
         "one _two",
         5},
        {"Shift+Left selects, typing replaces",
         "abcd",
         {{kbEnd}, {kbLeft, kbLeftShift}, {kbLeft, kbLeftShift}, {Key_From_Char('Z')}},
         "abZ",
         3},
    };
    for (const RCase& c : cases) {
        auto* in = new TInputLine(TRect(2, 2, 30, 3), 10);
        TDialog* d = Host({in});
        in->Data = c.Start;
        in->SelectAll(true);
        Type(in, c.Keys);
        EXPECT_EQ(in->Data, c.Want) << c.What;
        EXPECT_EQ(in->CurPos, c.WantPos) << c.What;
        TProgram::Desktop->Delete(d);
    }
}

TEST_F(ViewsTest, InputLineScrollsShowsItsCursorAndSelectsAllOnFocus) {
    auto* in = new TInputLine(TRect(2, 2, 12, 3), 40); // 8 characters show
    auto* other = new TInputLine(TRect(2, 4, 12, 5), 40);
    TDialog* d = Host({in, other});
    Type(in, Text("abcdefghijklmnop"));
    TPoint at = in->MakeGlobal({0, 0});
    // Scrolled: the arrow on the left, the last characters, the cursor after.
    EXPECT_EQ(Row(at.Y, at.X, 10), "\xE2\x97\x84ijklmnop ");
    EXPECT_TRUE(Screen.CursorVisible());
    EXPECT_EQ(Screen.Cursor(), (TPoint{at.X + 9, at.Y}));
    Type(in, {{kbHome}});
    EXPECT_EQ(Row(at.Y, at.X, 10), " abcdefgh\xE2\x96\xBA");
    EXPECT_EQ(Screen.Cursor(), (TPoint{at.X + 1, at.Y}));
    EXPECT_FALSE(Screen.CursorBlock());
    Type(in, {{kbIns}});
    EXPECT_TRUE(Screen.CursorBlock());

    // Leaving and coming back selects everything.
    other->Select();
    EXPECT_FALSE(Screen.Cursor() == (TPoint{at.X + 1, at.Y}));
    in->Select();
    EXPECT_EQ(in->SelStart, 0);
    EXPECT_EQ(in->SelEnd, 16);
    Byte selected = static_cast<Byte>(in->GetColor(3));
    EXPECT_EQ(Screen.AttrAt(at.X + 3, at.Y), selected);
    (void)d;
}

TEST_F(ViewsTest, InputLineTakesUnicodeTypingAsCodePage437) {
    auto* in = new TInputLine(TRect(2, 2, 30, 3), 10);
    Host({in});
    Screen.PutTerminalInput("M\xC3\xBCller \xC3\x9F"); // "Müller ß" in UTF-8
    App->RunQueued();
    EXPECT_EQ(in->Data, "M\x81ller \xE1");
}

TEST_F(ViewsTest, InputLineDataIsLengthThenCharacters) {
    TInputLine in(TRect(0, 0, 10, 1), 5);
    EXPECT_EQ(in.DataSize(), 6);
    const Byte rec[6] = {7, 'h', 'e', 'l', 'l', 'o'}; // a length beyond MaxLen is cut
    in.SetData(rec);
    EXPECT_EQ(in.Data, "hello");
    in.Data = "hi";
    Byte out[6];
    std::memset(out, 0xEE, sizeof out);
    in.GetData(out);
    const Byte want[6] = {2, 'h', 'i', 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(out, want, 6));
}

TEST_F(ViewsTest, RadioButtonsAndCheckBoxesByArrowsSpaceHotKeysAndClicks) {
    // Two columns of two for the radios (height 2), one column of check boxes.
    auto* radio = new TRadioButtons(TRect(2, 2, 40, 4), {"~M~emory", "~E~MS", "~D~isk"});
    auto* check = new TCheckBoxes(TRect(2, 6, 40, 9), {"~F~orce", "~L~FN", "~A~uto"});
    auto* in = new TInputLine(TRect(2, 10, 30, 11), 10);
    TDialog* d = Host({radio, check, in});
    ASSERT_EQ(d->Current, radio);

    // Each change is in Value as soon as the dialog's HandleEvent returns.
    Type(d, {{kbDown}});
    EXPECT_EQ(radio->Value, 1);
    Type(d, {{kbRight}}); // the second column has only "Disk" in row 0
    EXPECT_EQ(radio->Value, 2);
    Type(d, {{kbDown}}); // wraps to the first
    EXPECT_EQ(radio->Value, 0);
    Type(d, {{kbAltD}});
    EXPECT_EQ(radio->Value, 2);
    Type(d, {{Key_From_Char('e')}}); // plain letter: post-process phase
    EXPECT_EQ(radio->Value, 1);

    // Check boxes: bit i for box i; arrows only move, Space flips.
    Type(d, {{kbAltL}});
    EXPECT_EQ(d->Current, check);
    EXPECT_EQ(check->Value, 2);
    Type(d, {{kbDown}, {kbSpace}});
    EXPECT_EQ(check->Value, 6);
    Type(d, {{kbSpace}});
    EXPECT_EQ(check->Value, 2);

    // A plain letter typed into the input line stays there.
    in->Select();
    Type(d, {{Key_From_Char('f')}});
    EXPECT_EQ(check->Value, 2);
    EXPECT_EQ(in->Data, "f");

    // A click on "Force" (column 0, row 0) presses it.
    Screen.PutClick(check->MakeGlobal({6, 0}));
    App->RunQueued();
    EXPECT_EQ(check->Value, 3);
    EXPECT_EQ(d->Current, check);

    // Drawn with markers; the focused radio item carries the cursor.
    TPoint r = radio->MakeGlobal({0, 0});
    EXPECT_EQ(Row(r.Y, r.X, 30), " ( ) Memory  ( ) Disk         ");
    EXPECT_EQ(Row(r.Y + 1, r.X, 12), " (\xE2\x80\xA2) EMS    ");
    TPoint c = check->MakeGlobal({0, 0});
    EXPECT_EQ(Row(c.Y, c.X, 12), " [X] Force  ");
    EXPECT_EQ(Row(c.Y + 1, c.X, 12), " [X] LFN    ");
    EXPECT_EQ(Row(c.Y + 2, c.X, 12), " [ ] Auto   ");

    // Data: a Word, little-endian.
    Byte rec[2] = {0x05, 0x00};
    check->SetData(rec);
    EXPECT_EQ(check->Value, 5);
    radio->SetData(rec); // a value beyond the items focuses the first
    EXPECT_EQ(radio->Sel, 0);
    rec[0] = 2;
    radio->SetData(rec);
    EXPECT_EQ(radio->Sel, 2);
    check->Value = 0x0102;
    check->GetData(rec);
    EXPECT_EQ(rec[0], 0x02);
    EXPECT_EQ(rec[1], 0x01);
}
