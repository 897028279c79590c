// List boxes, outlines, scroll bars and memos.

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "tv/platform/KeyDecoder.h"
#include "tv/views/TListBox.h"
#include "tv/views/TMemo.h"
#include "tv/views/TOutlineViewer.h"
#include "tv/views/TScrollBar.h"
#include "tv/views/TWindow.h"

namespace {

TCollection* Names(int N, int* Alive = nullptr) {
    // Items that count how many of them are alive.
    class TCounted : public TStrItem {
    public:
        TCounted(std::string S, int* A) : TStrItem(S), Alive(A) {
            if (Alive)
                ++*Alive;
        }
        ~TCounted() override {
            if (Alive)
                --*Alive;
        }
        int* Alive;
    };
    auto* c = new TCollection(N, 4);
    for (int i = 0; i < N; ++i)
        c->Insert(new TCounted("item " + std::to_string(i), Alive));
    return c;
}

void Keys(TView* V, std::initializer_list<Word> Codes) {
    for (Word k : Codes) {
        TEvent e;
        e.What = evKeyDown;
        e.KeyDown.KeyCode = k;
        V->HandleEvent(e);
    }
}

// A window with a list box of 5 visible lines and its scroll bar.
struct RList {
    TWindow* Window;
    TListBox* Box;
    TScrollBar* Bar;
};

RList MakeList(TCollection* Items) {
    RList r;
    r.Window = new TWindow(TRect(0, 0, 30, 7), "List", 0);
    r.Bar = r.Window->StandardScrollBar(sbVertical | sbHandleKeyboard);
    r.Box = new TListBox(TRect(1, 1, 29, 6), 1, r.Bar);
    r.Window->Insert(r.Box);
    r.Box->NewList(Items);
    TProgram::Desktop->Insert(r.Window);
    return r;
}

// A fixed tree: root with a, b; a with a1, a2; b with b1.
class TTree : public TOutlineViewer {
public:
    struct RNode {
        std::string Name;
        std::vector<RNode*> Kids;
        bool Open = true;
    };
    RNode A1{"a1", {}}, A2{"a2", {}}, B1{"b1", {}}, A{"a", {&A1, &A2}}, B{"b", {&B1}},
        Root{"\\", {&A, &B}};
    std::vector<int> SelectedLines;

    TTree(const TRect& R) : TOutlineViewer(R, nullptr, nullptr) { Update(); }
    void* GetRoot() override { return &Root; }
    int GetNumChildren(void* N) override { return static_cast<int>(Node(N)->Kids.size()); }
    void* GetChild(void* N, int I) override { return Node(N)->Kids[I]; }
    std::string GetText(void* N) override { return Node(N)->Name; }
    bool HasChildren(void* N) override { return !Node(N)->Kids.empty(); }
    bool IsExpanded(void* N) override { return Node(N)->Open; }
    void Adjust(void* N, bool Expand) override { Node(N)->Open = Expand; }
    void Selected(int I) override { SelectedLines.push_back(I); }
    static RNode* Node(void* N) { return static_cast<RNode*>(N); }
};

} // namespace

TEST_F(ViewsTest, ListBoxKeysMoveTheFocusAndTheBarFollows) {
    RList l = MakeList(Names(20));
    struct RCase {
        Word Key;
        int Focused;
        int Top;
    } cases[] = {
        {kbDown, 1, 0}, {kbEnd, 4, 0},        {kbDown, 5, 1},   {kbPgDn, 9, 5},     {kbUp, 8, 5},
        {kbHome, 5, 5}, {kbCtrlPgDn, 19, 15}, {kbDown, 19, 15}, {kbCtrlPgUp, 0, 0}, {kbUp, 0, 0},
    };
    for (const RCase& c : cases) {
        Keys(l.Window, {c.Key});
        EXPECT_EQ(l.Box->Focused, c.Focused) << "key " << std::hex << c.Key;
        EXPECT_EQ(l.Box->TopItem, c.Top) << "key " << std::hex << c.Key;
        EXPECT_EQ(l.Bar->Value, c.Focused);
    }
    // The bar moves the focus too (a click on its down arrow).
    Screen.PutClick(l.Bar->MakeGlobal({0, l.Bar->Size.Y - 1}));
    App->RunQueued();
    EXPECT_EQ(l.Box->Focused, 1);
    // The wheel scrolls by three.
    TEvent wheel;
    wheel.What = evMouseWheel;
    wheel.Mouse.Wheel = mwDown;
    wheel.Mouse.Where = l.Box->MakeGlobal({1, 1});
    App->HandleEvent(wheel);
    EXPECT_EQ(l.Box->Focused, 4);
    // The focused line shows in the focused colour.
    TPoint at = l.Box->MakeGlobal({0, 4});
    EXPECT_EQ(Row(at.Y, at.X, 8), " item 4 ");
    EXPECT_EQ(Screen.AttrAt(at.X + 1, at.Y), static_cast<Byte>(l.Box->GetColor(3)));
}

TEST_F(ViewsTest, ListBoxSelectsBySpaceEnterAndDoubleClickAndOwnsItsList) {
    int alive = 0;
    RList l = MakeList(Names(3, &alive));
    EXPECT_EQ(alive, 3);
    std::vector<void*> selected;
    class TSpy : public TView {
    public:
        TSpy(std::vector<void*>& S) : TView(TRect(0, 0, 0, 0)), Seen(S) { EventMask = evBroadcast; }
        void HandleEvent(TEvent& E) override {
            if (E.Message.Command == cmListItemSelected)
                Seen.push_back(E.Message.InfoPtr);
        }
        std::vector<void*>& Seen;
    };
    l.Window->Insert(new TSpy(selected));
    l.Box->Select();
    Keys(l.Window, {kbSpace, kbEnter});
    Screen.PutClick(l.Box->MakeGlobal({2, 2}));                     // focus only
    Screen.PutClick(l.Box->MakeGlobal({2, 1}), mbLeftButton, true); // select
    App->RunQueued();
    EXPECT_EQ(selected, (std::vector<void*>{l.Box, l.Box, l.Box}));
    EXPECT_EQ(l.Box->Focused, 1);

    l.Box->NewList(Names(2, &alive));
    EXPECT_EQ(alive, 2); // the old list is gone
    EXPECT_EQ(l.Box->Range, 2);
    EXPECT_EQ(l.Box->Focused, 0);
    TProgram::Desktop->Delete(l.Window);
    EXPECT_EQ(alive, 0);
}

TEST_F(ViewsTest, OutlineShowsTheTreeGraphAndMovesByKeys) {
    auto* w = new TWindow(TRect(0, 0, 30, 10), "Tree", 0);
    auto* t = new TTree(TRect(1, 1, 29, 9));
    w->Insert(t);
    TProgram::Desktop->Insert(w);
    t->Select();
    auto line = [&](int Y) { return Row(2 + Y, 1, 8); };
    EXPECT_EQ(line(0), "\\       ");
    EXPECT_EQ(line(1), "├─a     ");
    EXPECT_EQ(line(2), "│ ├─a1  ");
    EXPECT_EQ(line(3), "│ └─a2  ");
    EXPECT_EQ(line(4), "└─b     ");
    EXPECT_EQ(line(5), "  └─b1  ");

    Keys(t, {kbDown, kbDown});
    EXPECT_EQ(t->Foc, 2);
    EXPECT_EQ(t->GetNode(t->Foc), &t->A1);
    Keys(t, {kbCtrlPgDn});
    EXPECT_EQ(t->Foc, 5);
    Keys(t, {kbUp, Key_From_Char('-')}); // collapse b
    EXPECT_EQ(line(4), "└─+b    ");
    EXPECT_EQ(line(5), "        ");
    Keys(t, {kbDown}); // nothing below any more
    EXPECT_EQ(t->Foc, 4);
    Keys(t, {Key_From_Char('+'), kbEnter});
    EXPECT_EQ(line(5), "  └─b1  ");
    EXPECT_EQ(t->SelectedLines, (std::vector<int>{4}));
    Screen.PutClick(t->MakeGlobal({1, 1}));
    App->RunQueued();
    EXPECT_EQ(t->Foc, 1);
    EXPECT_EQ(Screen.AttrAt(2, 3), static_cast<Byte>(t->GetColor(2)));
}

TEST_F(ViewsTest, ScrollBarBroadcastsChangesAndTakesScrollKeysInPostProcess) {
    auto* w = new TWindow(TRect(0, 0, 30, 12), "W", 0);
    TScrollBar* bar = w->StandardScrollBar(sbVertical | sbHandleKeyboard);
    TProgram::Desktop->Insert(w);
    std::vector<int> changes;
    class TSpy : public TView {
    public:
        TSpy(std::vector<int>& C) : TView(TRect(0, 0, 0, 0)), Changes(C) {
            EventMask = evBroadcast;
        }
        void HandleEvent(TEvent& E) override {
            if (E.Message.Command == cmScrollBarChanged)
                Changes.push_back(static_cast<TScrollBar*>(E.Message.InfoPtr)->Value);
        }
        std::vector<int>& Changes;
    };
    w->Insert(new TSpy(changes));
    bar->SetParams(0, 0, 100, 10, 1);
    bar->SetValue(5);
    bar->SetValue(5);   // no change, no broadcast
    bar->SetValue(500); // kept within the range
    Keys(w, {kbPgUp, kbUp, kbCtrlPgUp});
    EXPECT_EQ(changes, (std::vector<int>{5, 100, 90, 89, 0}));
    // Drawn: arrows at both ends, the indicator at the top for value 0.
    TPoint top = bar->MakeGlobal({0, 0});
    EXPECT_EQ(Row(top.Y, top.X, 1), "▲");
    EXPECT_EQ(Row(top.Y + 1, top.X, 1), "■");
    EXPECT_EQ(Row(top.Y + 9, top.X, 1), "▼");
}

TEST_F(ViewsTest, MemoAppendsLinesCutsAtItsSizeAndScrolls) {
    auto* w = new TWindow(TRect(0, 0, 30, 6), "Memo", 0);
    TScrollBar* v = w->StandardScrollBar(sbVertical);
    auto* m = new TMemo(TRect(1, 1, 28, 5), nullptr, v, nullptr, 60);
    w->Insert(m);
    TProgram::Desktop->Insert(w);
    EXPECT_EQ(m->DataSize(), 0);
    EXPECT_TRUE(m->InsertText("Attributes: A\r\nDate: 1998\r\n")); // 27 bytes
    EXPECT_TRUE(m->InsertText("Chaining:\r\n00000002\xC4"));       // 47
    EXPECT_FALSE(m->InsertText("00000003\xC4\r\nx\r\ny"));         // cut at 60
    EXPECT_EQ(m->GetText().size(), 60u);
    EXPECT_EQ(m->Lines(), (std::vector<std::string>{"Attributes: A", "Date: 1998", "Chaining:",
                                                    "00000002\xC4"
                                                    "00000003\xC4",
                                                    "x", ""}));
    EXPECT_EQ(Row(2, 1, 13), "Attributes: A");
    EXPECT_EQ(Row(5, 1, 19), "00000002─00000003─ ");
    // Scrolled by its bar and the wheel.
    v->SetValue(1);
    EXPECT_EQ(Row(2, 1, 10), "Date: 1998");
    EXPECT_EQ(Row(5, 1, 2), "x ");
    TEvent wheel;
    wheel.What = evMouseWheel;
    wheel.Mouse.Wheel = mwUp;
    wheel.Mouse.Where = m->MakeGlobal({0, 0});
    App->HandleEvent(wheel);
    EXPECT_EQ(Row(2, 1, 13), "Attributes: A");
}
