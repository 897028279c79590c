// Event routing, focus order, modal loops and data transfer of groups.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TButton.h"
#include "tv/views/TCluster.h"
#include "tv/views/TDialog.h"
#include "tv/views/TInputLine.h"
#include "tv/views/TLabel.h"
#include "tv/views/TStaticText.h"

namespace {

// A view that writes down every event it gets, and may clear some.
class TRecorder : public TView {
public:
    TRecorder(const TRect& R, std::string AName, std::vector<std::string>& ALog)
        : TView(R), Name(std::move(AName)), Log(ALog) {
        EventMask = 0xFFFF;
        Options |= ofSelectable;
    }
    void HandleEvent(TEvent& Event) override {
        TView::HandleEvent(Event);
        if (!(Event.What & LogMask))
            return;
        std::string phase;
        if (Owner)
            phase = Owner->Phase == phPreProcess    ? "pre"
                    : Owner->Phase == phPostProcess ? "post"
                                                    : "focus";
        Log.push_back(Name + ":" + phase);
        if (Event.What == ClearWhat)
            ClearEvent(Event);
        if (Event.What == evBroadcast && Event.Message.Command == 1000 + Answer) {
            Event.Message.InfoPtr = this;
            ClearEvent(Event);
        }
    }
    std::string Name;
    std::vector<std::string>& Log;
    Word ClearWhat = 0;
    Word LogMask = 0xFFFF;
    int Answer = -1;
};

TEvent Key(Word Code) {
    TEvent e;
    e.What = evKeyDown;
    e.KeyDown.KeyCode = Code;
    return e;
}

} // namespace

TEST_F(ViewsTest, FocusedEventsRunInThreePhasesAndStopWhenCleared) {
    std::vector<std::string> log;
    TGroup g(TRect(0, 0, 20, 10));
    auto* a = new TRecorder(TRect(0, 0, 5, 1), "a", log);
    auto* pre = new TRecorder(TRect(0, 1, 5, 2), "pre", log);
    auto* post = new TRecorder(TRect(0, 2, 5, 3), "post", log);
    auto* other = new TRecorder(TRect(0, 3, 5, 4), "other", log);
    pre->Options |= ofPreProcess;
    post->Options |= ofPostProcess;
    g.Insert(a);
    g.Insert(pre);
    g.Insert(post);
    g.Insert(other);
    a->Select();
    ASSERT_EQ(g.Current, a);

    TEvent e = Key('x');
    g.HandleEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"pre:pre", "a:focus", "post:post"}));

    // Cleared in the pre-process phase: nobody else sees it.
    log.clear();
    pre->ClearWhat = evKeyDown;
    e = Key('y');
    g.HandleEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"pre:pre"}));
    EXPECT_EQ(e.What, evNothing);
    EXPECT_EQ(e.Message.InfoPtr, pre);

    // The event mask filters; a disabled view gets no focused event.
    log.clear();
    pre->ClearWhat = 0;
    pre->EventMask = evBroadcast;
    post->SetState(sfDisabled, true);
    e = Key('z');
    g.HandleEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"a:focus"}));
}

TEST_F(ViewsTest, BroadcastsReachEveryViewFrontToBackDisabledOnesToo) {
    std::vector<std::string> log;
    TGroup g(TRect(0, 0, 20, 10));
    auto* back = new TRecorder(TRect(0, 0, 5, 1), "back", log);
    auto* middle = new TRecorder(TRect(0, 1, 5, 2), "middle", log);
    auto* front = new TRecorder(TRect(0, 2, 5, 3), "front", log);
    g.Insert(back);
    g.Insert(middle);
    g.Insert(front);
    middle->SetState(sfDisabled, true);
    middle->Answer = 7;

    EXPECT_EQ(Message(&g, evBroadcast, 900, nullptr), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"front:focus", "middle:focus", "back:focus"}));

    // Message answers with the info of the view that cleared the event.
    log.clear();
    EXPECT_EQ(Message(&g, evBroadcast, 1007, nullptr), middle);
    EXPECT_EQ(log, (std::vector<std::string>{"front:focus", "middle:focus"}));
}

TEST_F(ViewsTest, MouseEventsGoToTheFrontMostViewUnderThePoint) {
    std::vector<std::string> log;
    auto* w = new TWindow(TRect(0, 0, 30, 10), "W", 0);
    auto* under = new TRecorder(TRect(1, 1, 10, 5), "under", log);
    auto* over = new TRecorder(TRect(5, 1, 15, 5), "over", log);
    auto* off = new TRecorder(TRect(20, 1, 25, 5), "off", log);
    w->Insert(under);
    w->Insert(over);
    w->Insert(off);
    TProgram::Desktop->Insert(w);
    off->SetState(sfDisabled, true);
    for (TRecorder* r : {under, over, off}) {
        r->Options |= ofFirstClick;
        r->LogMask = evMouseDown;
    }

    TPoint origin = w->MakeGlobal({0, 0});
    log.clear();
    auto click = [&](int X, int Y) {
        TEvent e;
        e.What = evMouseDown;
        e.Mouse.Where = {origin.X + X, origin.Y + Y};
        App->HandleEvent(e);
    };
    click(7, 2);  // both cover it: the front one
    click(2, 2);  // only the back one
    click(21, 2); // disabled: nobody
    EXPECT_EQ(log, (std::vector<std::string>{"over:focus", "under:focus"}));
}

TEST_F(ViewsTest, InsertPutsInFrontAndCentresAndTheFrontMostSelectableBecomesCurrent) {
    auto* d = new TDialog(TRect(0, 0, 40, 12), "D");
    d->Options |= ofCentered;
    auto* b1 = new TButton(TRect(2, 2, 12, 4), "~O~ne", 200, bfNormal);
    auto* t = new TStaticText(TRect(2, 5, 20, 6), "text");
    auto* b2 = new TButton(TRect(14, 2, 24, 4), "~T~wo", 201, bfNormal);
    d->Insert(b1);
    d->Insert(t);
    d->Insert(b2);
    EXPECT_EQ(d->First(), b2);
    EXPECT_EQ(d->Current, b2);
    TProgram::Desktop->Insert(d);
    EXPECT_EQ(d->Origin.X, (80 - 40) / 2);
    EXPECT_EQ(d->Origin.Y, (23 - 12) / 2);
    // One SelectNext(false) after building focuses the first control.
    d->SelectNext(false);
    EXPECT_EQ(d->Current, b1);
    EXPECT_TRUE(b1->GetState(sfFocused));
}

TEST_F(ViewsTest, TabRunsInInsertionOrderSkippingHiddenDisabledAndPlainViews) {
    auto* d = new TDialog(TRect(0, 0, 50, 14), "D");
    auto* in1 = new TInputLine(TRect(2, 2, 20, 3), 10);
    auto* lbl = new TLabel(TRect(2, 1, 20, 2), "~F~irst", in1);
    auto* in2 = new TInputLine(TRect(2, 4, 20, 5), 10);
    auto* hidden = new TInputLine(TRect(2, 6, 20, 7), 10);
    auto* disabled = new TInputLine(TRect(2, 8, 20, 9), 10);
    auto* ok = new TButton(TRect(2, 10, 12, 12), "O~K~", cmOK, bfDefault);
    d->Insert(in1);
    d->Insert(lbl);
    d->Insert(in2);
    d->Insert(hidden);
    d->Insert(disabled);
    d->Insert(ok);
    hidden->Hide();
    disabled->SetState(sfDisabled, true);
    TProgram::Desktop->Insert(d);
    d->SelectNext(false);
    ASSERT_EQ(d->Current, in1);

    std::vector<TView*> seen;
    for (int i = 0; i < 4; ++i) {
        TEvent e = Key(kbTab);
        d->HandleEvent(e);
        seen.push_back(d->Current);
    }
    EXPECT_EQ(seen, (std::vector<TView*>{in2, ok, in1, in2}));
    TEvent e = Key(kbShiftTab);
    d->HandleEvent(e);
    EXPECT_EQ(d->Current, in1);
    // The label shows its link's focus.
    EXPECT_TRUE(lbl->Light);
}

TEST_F(ViewsTest, FocusChangesAreBroadcastToTheOwner) {
    std::vector<std::string> log;
    auto* d = new TDialog(TRect(0, 0, 40, 10), "D");
    auto* spy = new TRecorder(TRect(30, 1, 31, 2), "spy", log);
    spy->Options &= ~ofSelectable;
    spy->EventMask = evBroadcast;
    auto* a = new TInputLine(TRect(2, 2, 20, 3), 5);
    auto* b = new TInputLine(TRect(2, 4, 20, 5), 5);
    d->Insert(spy);
    d->Insert(a);
    d->Insert(b);
    TProgram::Desktop->Insert(d);
    std::vector<std::pair<Word, void*>> seen;
    class TFocusSpy : public TView {
    public:
        TFocusSpy(std::vector<std::pair<Word, void*>>& S) : TView(TRect(0, 0, 0, 0)), Seen(S) {
            EventMask = evBroadcast;
        }
        void HandleEvent(TEvent& E) override {
            if (E.Message.Command == cmReceivedFocus || E.Message.Command == cmReleasedFocus)
                Seen.push_back({E.Message.Command, E.Message.InfoPtr});
        }
        std::vector<std::pair<Word, void*>>& Seen;
    };
    d->Insert(new TFocusSpy(seen));
    a->Select();
    EXPECT_EQ(seen,
              (std::vector<std::pair<Word, void*>>{{cmReleasedFocus, b}, {cmReceivedFocus, a}}));
}

TEST_F(ViewsTest, TopSelectBringsAWindowToTheFrontAndWindowCommandsFollowSelection) {
    auto* w1 = new TWindow(TRect(0, 0, 30, 10), "One", 1);
    auto* w2 = new TWindow(TRect(5, 3, 35, 13), "Two", 2);
    w2->Flags = wfMove; // no close, zoom or grow
    TProgram::Desktop->Insert(w1);
    TProgram::Desktop->Insert(w2);
    EXPECT_EQ(TProgram::Desktop->Current, w2);
    EXPECT_FALSE(TView::CommandEnabled(cmClose));
    EXPECT_TRUE(TView::CommandEnabled(cmNext));
    EXPECT_TRUE(TView::CommandEnabled(cmResize));

    w1->Select();
    EXPECT_EQ(TProgram::Desktop->First(), w1);
    EXPECT_EQ(TProgram::Desktop->Current, w1);
    EXPECT_TRUE(w1->GetState(sfActive));
    EXPECT_FALSE(w2->GetState(sfActive));
    EXPECT_TRUE(TView::CommandEnabled(cmClose));
    EXPECT_TRUE(TView::CommandEnabled(cmZoom));

    // cmNext brings the back window forward, cmPrev sends the front one back.
    Message(TProgram::Desktop, evCommand, cmNext, nullptr);
    EXPECT_EQ(TProgram::Desktop->Current, w2);
    Message(TProgram::Desktop, evCommand, cmPrev, nullptr);
    EXPECT_EQ(TProgram::Desktop->Current, w1);
}

TEST_F(ViewsTest, CloseAsksValidThenRemovesAndDeletes) {
    class TStubborn : public TWindow {
    public:
        using TWindow::TWindow;
        bool Valid(Word C) override { return C != cmClose || Allow; }
        bool Allow = false;
        ~TStubborn() override { ++*Deleted; }
        int* Deleted = nullptr;
    };
    int deleted = 0;
    auto* w = new TStubborn(TRect(0, 0, 30, 10), "W", 0);
    w->Deleted = &deleted;
    TProgram::Desktop->Insert(w);
    Message(TProgram::Desktop, evCommand, cmClose, nullptr);
    EXPECT_EQ(deleted, 0);
    w->Allow = true;
    Message(TProgram::Desktop, evCommand, cmClose, nullptr);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(TProgram::Desktop->Count(), 1); // the background
}

TEST_F(ViewsTest, PutEventQueuesFirstInFirstOut) {
    for (Word c : {300, 301, 302}) {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = c;
        App->PutEvent(e);
    }
    App->RunQueued();
    EXPECT_EQ(App->Commands, (std::vector<Word>{300, 301, 302}));
}

TEST_F(ViewsTest, ModalLoopsNestInsideCommandHandlers) {
    // A window whose command handler asks a question while it runs, the way
    // a recovery step asks inside a long operation.
    class TWorker : public TWindow {
    public:
        using TWindow::TWindow;
        void HandleEvent(TEvent& E) override {
            TWindow::HandleEvent(E);
            if (E.What == evCommand && E.Message.Command == 400) {
                ClearEvent(E);
                Answers.push_back(MessageBox("Go on?", mfConfirmation | mfYesButton | mfNoButton));
                Answers.push_back(MessageBox("Sure?", mfConfirmation | mfYesButton | mfNoButton));
            }
        }
        std::vector<Word> Answers;
    };
    auto* w = new TWorker(TRect(0, 0, 30, 10), "W", 0);
    TProgram::Desktop->Insert(w);
    Screen.PutCommand(400);
    Screen.PutKey(kbAltN);  // first box: No
    Screen.PutKey(kbEnter); // second box: the focused first button, Yes
    App->RunQueued();
    EXPECT_EQ(w->Answers, (std::vector<Word>{cmNo, cmYes}));
    EXPECT_EQ(TView::TheTopView, nullptr);
}

TEST_F(ViewsTest, ExecuteDialogLoadsRunsReadsBackAndDisposes) {
    struct RRec {
        Byte Name[11];
        Byte Flags[2];
    };
    RRec rec{};
    rec.Name[0] = 3;
    std::memcpy(rec.Name + 1, "abc", 3);
    rec.Flags[0] = 1;

    auto make = [] {
        auto* d = new TDialog(TRect(0, 0, 40, 10), "D");
        d->Insert(new TInputLine(TRect(2, 2, 20, 3), 10));
        d->Insert(new TCheckBoxes(TRect(2, 4, 20, 6), {"~A~", "~B~"}));
        d->Insert(new TButton(TRect(2, 7, 12, 9), "O~K~", cmOK, bfDefault));
        d->SelectNext(false);
        return d;
    };
    ASSERT_EQ(std::unique_ptr<TDialog>(make())->DataSize(), sizeof(RRec));

    Screen.PutText("xy");   // replaces the selected "abc"
    Screen.PutKey(kbAltB);  // the second check box
    Screen.PutKey(kbEnter); // the default button
    EXPECT_EQ(App->ExecuteDialog(make(), &rec), cmOK);
    EXPECT_EQ(rec.Name[0], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.Name + 1), 2), "xy");
    EXPECT_EQ(rec.Flags[0], 3);

    // Cancelled: the record stays as it was.
    Screen.PutText("zzz");
    Screen.PutKey(kbEsc);
    EXPECT_EQ(App->ExecuteDialog(make(), &rec), cmCancel);
    EXPECT_EQ(rec.Name[0], 2);
}

TEST_F(ViewsTest, DataTransferSizesMatchTheRecordsOfTheProgram) {
    // Views of 4 and 2 bytes stand in for the program's numeric lines.
    class TNumber : public TView {
    public:
        TNumber(Word N) : TView(TRect(0, 0, 1, 1)), N(N) {}
        Word DataSize() override { return N; }
        Word N;
    };
    TDialog options(TRect(0, 0, 60, 21), "Options");
    auto* radio = new TRadioButtons(TRect(2, 1, 20, 4), {"~M~emory", "~E~MS", "~D~isk"});
    options.Insert(new TLabel(TRect(1, 1, 14, 2), "Swap area:", radio));
    options.Insert(radio);
    options.Insert(new TInputLine(TRect(21, 3, 58, 4), 80));
    options.Insert(new TStaticText(TRect(21, 1, 58, 3), "caution"));
    options.Insert(new TInputLine(TRect(2, 6, 58, 7), 255));
    options.Insert(new TInputLine(TRect(21, 8, 58, 9), 80));
    options.Insert(new TCheckBoxes(TRect(2, 10, 58, 14), {"~F~", "~L~", "~A~"}));
    options.Insert(new TNumber(4));
    options.Insert(new TNumber(2));
    options.Insert(new TButton(TRect(15, 18, 25, 20), "~O~K", cmOK, bfDefault));
    EXPECT_EQ(options.DataSize(), 428);

    TDialog copy(TRect(0, 0, 40, 10), "Copy Options");
    copy.Insert(new TInputLine(TRect(15, 1, 38, 2), 80));
    copy.Insert(new TInputLine(TRect(15, 3, 38, 4), 12));
    copy.Insert(new TCheckBoxes(TRect(1, 5, 38, 6), {"Include Subs"}));
    copy.Insert(new TButton(TRect(5, 7, 15, 9), "~O~K", cmOK, bfDefault));
    EXPECT_EQ(copy.DataSize(), 96);

    // The bytes go in insertion order: radio value first, then the path.
    Byte rec[96] = {};
    rec[0] = 5;
    std::memcpy(rec + 1, "/tmp/", 5);
    rec[81] = 3;
    std::memcpy(rec + 82, "*.*", 3);
    rec[94] = 1;
    copy.SetData(rec);
    Byte back[96];
    std::memset(back, 0xEE, sizeof back);
    copy.GetData(back);
    EXPECT_EQ(0, std::memcmp(rec, back, sizeof rec));
}
