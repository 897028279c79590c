// Drawing on the memory screen: clipping, occlusion, shadows, redraws of
// uncovered areas, and the palette chain down to the attribute.

#include <string>

#include "ViewTestSupport.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TBackground.h"
#include "tv/views/TDialog.h"
#include "tv/views/TStaticText.h"

namespace {

// Counts its draws and fills itself with one character.
class TCounter : public TView {
public:
    TCounter(const TRect& R, char AC) : TView(R), C(AC) {}
    void Draw() override {
        ++Draws;
        WriteChar(0, 0, C, 1, Size.X);
        for (int y = 1; y < Size.Y; ++y)
            WriteChar(0, y, C, 1, Size.X);
    }
    int Draws = 0;
    char C;
};

// A view with its own palette, for the mapping tests.
class TPalView : public TView {
public:
    TPalView(TPalette P) : TView(TRect(0, 0, 1, 1)), Pal(std::move(P)) {}
    TPalette* GetPalette() override { return Pal.Size() ? &Pal : nullptr; }
    TPalette Pal;
};

} // namespace

TEST_F(ViewsTest, WritesAreClippedToEveryOwnerAndHiddenUnderViewsInFront) {
    auto* back = new TWindow(TRect(0, 0, 20, 8), "B", 0);
    auto* wide = new TCounter(TRect(1, 1, 40, 2), 'x'); // sticks out of its window
    back->Insert(wide);
    TProgram::Desktop->Insert(back);
    auto* front = new TWindow(TRect(10, 0, 30, 5), "F", 0);
    TProgram::Desktop->Insert(front);

    // Screen row 2 is the counter's line (desktop line 1).
    back->DrawView();
    EXPECT_EQ(Row(2, 0, 32), "│xxxxxxxxx║" + std::string(18, ' ') + "║░░");
    // Out of the front window's way, the counter stops at its own window's
    // edge (over the frame, which lies behind it); the desktop beyond keeps
    // its pattern.
    wide->Origin.Y = 6;
    back->DrawView();
    EXPECT_EQ(Row(7, 0, 24), "│" + std::string(19, 'x') + "░░░░");
}

TEST_F(ViewsTest, ShadowsDarkenTheCellsTheyFallOn) {
    auto* w = new TWindow(TRect(10, 5, 30, 10), "W", 0);
    TProgram::Desktop->Insert(w);
    const int top = 1 + 5, left = 10; // screen coordinates of the window
    Byte bg = TProgram::Application->GetPalette()->operator[](1);
    // Right of the window from its second line on, two columns wide.
    EXPECT_EQ(Screen.AttrAt(left + 20, top), bg);
    EXPECT_EQ(Screen.AttrAt(left + 20, top + 1), ShadowAttr);
    EXPECT_EQ(Screen.AttrAt(left + 21, top + 4), ShadowAttr);
    EXPECT_EQ(Screen.AttrAt(left + 22, top + 4), bg);
    // Below it from the third column on; the character stays.
    EXPECT_EQ(Screen.AttrAt(left + 1, top + 5), bg);
    EXPECT_EQ(Screen.AttrAt(left + 2, top + 5), ShadowAttr);
    EXPECT_EQ(Screen.CharAt(left + 2, top + 5), 0xB0);
}

TEST_F(ViewsTest, MovingHidingAndClosingRedrawOnlyWhatWasUncovered) {
    auto* far = new TCounter(TRect(60, 15, 70, 20), 'f');
    auto* under = new TCounter(TRect(0, 0, 20, 10), 'u');
    TProgram::Desktop->Insert(far);
    TProgram::Desktop->Insert(under);
    auto* w = new TWindow(TRect(5, 2, 25, 8), "W", 0);
    TProgram::Desktop->Insert(w);
    int farDraws = far->Draws, underDraws = under->Draws;

    w->MoveTo(30, 2);
    EXPECT_EQ(far->Draws, farDraws); // never under the window
    EXPECT_EQ(under->Draws, underDraws + 1);
    EXPECT_EQ(Row(1 + 3, 0, 30), std::string(20, 'u') + "░░░░░░░░░░");
    EXPECT_EQ(Row(1 + 3, 30, 1), "║");

    w->Hide();
    EXPECT_EQ(Row(1 + 3, 28, 6), "░░░░░░");
    EXPECT_EQ(far->Draws, farDraws);
    w->Show();
    EXPECT_EQ(Row(1 + 3, 30, 1), "║");

    w->MoveTo(0, 0);
    int before = under->Draws;
    Message(TProgram::Desktop, evCommand, cmClose, nullptr);
    EXPECT_EQ(under->Draws, before + 1);
    EXPECT_EQ(Row(1, 0, 22), std::string(20, 'u') + "░░");
    EXPECT_EQ(far->Draws, farDraws);
}

TEST_F(ViewsTest, HiddenOrUnownedViewsAreNeverDrawn) {
    auto* c = new TCounter(TRect(0, 0, 5, 5), 'c');
    TDialog d(TRect(0, 0, 20, 10), "not on screen");
    d.Insert(c);
    c->DrawView();
    EXPECT_EQ(c->Draws, 0);
    auto* hidden = new TCounter(TRect(0, 0, 5, 5), 'h');
    hidden->Hide();
    TProgram::Desktop->Insert(hidden);
    hidden->DrawView();
    EXPECT_EQ(hidden->Draws, 0);
    // Fully covered by a view in front: not exposed, not drawn.
    auto* cover = new TCounter(TRect(0, 0, 10, 10), 'v');
    TProgram::Desktop->Insert(cover);
    hidden->Show();
    EXPECT_EQ(hidden->Draws, 0);
}

TEST_F(ViewsTest, ColoursMapThroughEveryOwnerToTheApplicationPalette) {
    TPalette app = Standard_App_Palette(apColor);
    auto* d = new TDialog(TRect(0, 0, 30, 8), "D");
    auto* text = new TStaticText(TRect(2, 2, 20, 3), "hello");
    d->Insert(text);
    TProgram::Desktop->Insert(d);
    // Static text 1 -> gray dialog 6 -> application 37.
    EXPECT_EQ(text->GetColor(1), app[37]);
    EXPECT_EQ(Screen.AttrAt(2, 1 + 2), app[37]);

    struct RCase {
        TPalette Own;
        Word Index;
        Word Want;
    } cases[] = {
        {{}, 5, app[32 + 5 - 1]},     // no palette: the index passes through
        {{3, 0}, 1, app[32 + 3 - 1]}, // mapped by the view, then the dialog
        {{3, 0}, 2, ErrorAttr},       // an entry of 0
        {{3, 0}, 3, ErrorAttr},       // beyond the view's palette
        {{40}, 1, ErrorAttr},         // beyond the dialog's 32 entries
        {{}, 0, ErrorAttr},           // index 0
        {{1, 2}, 0x0201, static_cast<Word>(app[33] << 8 | app[32])}, // a pair
    };
    for (const RCase& c : cases) {
        auto* v = new TPalView(c.Own);
        d->Insert(v);
        EXPECT_EQ(v->GetColor(c.Index), c.Want) << "index " << c.Index;
        d->Delete(v);
    }
}

TEST_F(ViewsTest, ApplicationPaletteIsMutableData) {
    TPalette& p = *TProgram::Application->GetPalette();
    EXPECT_EQ(p.Size(), 127);
    p[1] = 0x4E;
    App->RedrawAll();
    EXPECT_EQ(Screen.AttrAt(40, 12), 0x4E);
    // The three standard palettes differ.
    EXPECT_FALSE(Standard_App_Palette(apColor) == Standard_App_Palette(apBlackWhite));
    EXPECT_FALSE(Standard_App_Palette(apMonochrome) == Standard_App_Palette(apBlackWhite));
    TProgram::AppPalette = apMonochrome;
    App->RedrawAll();
    EXPECT_EQ(Screen.AttrAt(40, 12), Standard_App_Palette(apMonochrome)[1]);
    TProgram::AppPalette = apColor;
}

TEST_F(ViewsTest, DrawRunsOnlyWhenTheViewMustChange) {
    // A spinner in the corner advances once per draw: everything that does
    // not touch it must leave it alone.
    auto* spinner = new TCounter(TRect(77, 0, 80, 23), 's');
    TProgram::Desktop->Insert(spinner);
    auto* w1 = new TWindow(TRect(0, 0, 30, 10), "One", 0);
    auto* w2 = new TWindow(TRect(10, 5, 40, 15), "Two", 0);
    TProgram::Desktop->Insert(w1);
    TProgram::Desktop->Insert(w2);
    int draws = spinner->Draws;
    w1->Select();
    EXPECT_EQ(spinner->Draws, draws);
    Message(TProgram::Desktop, evCommand, cmNext, nullptr);
    EXPECT_EQ(spinner->Draws, draws);
    Screen.PutKey(kbEnter);
    MessageBox("Hello", mfInformation | mfOKButton);
    EXPECT_EQ(spinner->Draws, draws);
    w2->MoveTo(12, 6);
    App->Idle();
    EXPECT_EQ(spinner->Draws, draws);
    // A move from one side to the other redraws nothing in between.
    w2->MoveTo(45, 6);
    EXPECT_EQ(spinner->Draws, draws);
    // Over it (its shadow falls on the spinner's line 17) and away again:
    // drawn for each.
    w2->MoveTo(60, 6);
    EXPECT_EQ(spinner->Draws, draws + 1);
    w2->MoveTo(10, 6);
    EXPECT_EQ(spinner->Draws, draws + 2);
}
