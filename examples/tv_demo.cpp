// A small program on the view layer: menu bar, status line, clock and heap
// gadgets, a window with a list box and an outline, a dialog with every
// control and its data, and message boxes. Runs on the terminal.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tv/platform/TTerminalScreen.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TApplication.h"
#include "tv/views/TButton.h"
#include "tv/views/TClockView.h"
#include "tv/views/TCluster.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TDialog.h"
#include "tv/views/THeapView.h"
#include "tv/views/TInputLine.h"
#include "tv/views/TLabel.h"
#include "tv/views/TListBox.h"
#include "tv/views/TMemo.h"
#include "tv/views/TMenuBar.h"
#include "tv/views/TOutlineViewer.h"
#include "tv/views/TScrollBar.h"
#include "tv/views/TStaticText.h"
#include "tv/views/TStatusLine.h"
#include "tv/views/TWindow.h"

namespace {

constexpr Word cmBrowse = 200, cmDialog = 201, cmAsk = 202, cmAboutDemo = 203;

// The dialog's record: radio buttons, input line of 20, check boxes.
struct RDemoData {
    Byte Kind[2];
    Byte Name[21];
    Byte Flags[2];
};

class TDemoTree : public TOutlineViewer {
public:
    struct RNode {
        std::string Name;
        std::vector<RNode> Kids;
        bool Open = true;
    };
    RNode Root{"\\",
               {{"DOCS", {{"LETTERS", {}, true}, {"REPORTS", {}, true}}, true},
                {"GAMES", {{"CHESS", {}, true}}, true},
                {"TOOLS", {}, true}},
               true};

    TDemoTree(const TRect& R, TScrollBar* H, TScrollBar* V) : TOutlineViewer(R, H, V) { Update(); }
    void* GetRoot() override { return &Root; }
    int GetNumChildren(void* N) override { return static_cast<int>(Node(N)->Kids.size()); }
    void* GetChild(void* N, int I) override { return &Node(N)->Kids[I]; }
    std::string GetText(void* N) override { return Node(N)->Name; }
    bool HasChildren(void* N) override { return !Node(N)->Kids.empty(); }
    bool IsExpanded(void* N) override { return Node(N)->Open; }
    void Adjust(void* N, bool Expand) override { Node(N)->Open = Expand; }
    static RNode* Node(void* N) { return static_cast<RNode*>(N); }
};

// The list box palette is laid out for dialogs; in a window the list uses
// the window's scroller entries instead.
class TWindowList : public TListBox {
public:
    using TListBox::TListBox;
    TPalette* GetPalette() override {
        static TPalette palette{6, 6, 7, 6, 6};
        return &palette;
    }
};

class TBrowser : public TWindow {
public:
    TBrowser() : TWindow(TRect(2, 1, 62, 16), "Browser", 1) {
        auto* lv = new TScrollBar(TRect(59, 1, 60, 14));
        Insert(lv);
        auto* list = new TWindowList(TRect(24, 1, 59, 14), 1, lv);
        auto* items = new TCollection(30, 10);
        for (int i = 1; i <= 30; ++i)
            items->Insert(new TStrItem("FILE" + std::to_string(i) + ".TXT"));
        list->NewList(items);
        Insert(list);
        auto* tv = new TScrollBar(TRect(23, 1, 24, 14));
        Insert(tv);
        auto* tree = new TDemoTree(TRect(1, 1, 23, 14), nullptr, tv);
        tree->Options |= ofFramed;
        Insert(tree);
        Options |= ofTileable;
    }
    void HandleEvent(TEvent& E) override {
        TWindow::HandleEvent(E);
        if (E.What == evBroadcast && E.Message.Command == cmListItemSelected) {
            auto* box = static_cast<TListBox*>(E.Message.InfoPtr);
            ClearEvent(E);
            MessageBox(box->GetText(box->Focused, 40) + " selected", mfInformation | mfOKButton);
        }
    }
};

TDialog* MakeDialog() {
    auto* d = new TDialog(TRect(0, 0, 56, 19), "Every control");
    d->Options |= ofCentered;
    auto* radio = new TRadioButtons(TRect(3, 2, 22, 5), {"~M~emory", "~E~MS", "~D~isk"});
    d->Insert(radio);
    d->Insert(new TLabel(TRect(2, 1, 14, 2), "~S~wap area", radio));
    auto* name = new TInputLine(TRect(25, 2, 52, 3), 20);
    d->Insert(name);
    d->Insert(new TLabel(TRect(24, 1, 36, 2), "~N~ame", name));
    auto* check = new TCheckBoxes(TRect(3, 7, 30, 10), {"~F~orce", "~L~ong names", "~A~uto"});
    d->Insert(check);
    d->Insert(new TLabel(TRect(2, 6, 14, 7), "~O~ptions", check));
    d->Insert(new TStaticText(TRect(32, 5, 53, 10), "\x03"
                                                    "Centred line\r"
                                                    "A static text that wraps its words."));
    auto* mv = new TScrollBar(TRect(52, 11, 53, 15));
    d->Insert(mv);
    auto* memo = new TMemo(TRect(3, 11, 52, 15), nullptr, mv, nullptr, 1000);
    memo->InsertText("Memo line 1\r\nMemo line 2\r\nMemo line 3\r\nMemo line 4\r\nMemo line 5\r\n");
    d->Insert(memo);
    d->Insert(new TButton(TRect(14, 16, 24, 18), "O~K~", cmOK, bfDefault));
    d->Insert(new TButton(TRect(30, 16, 40, 18), "Cancel", cmCancel, bfNormal));
    d->SelectNext(false);
    return d;
}

TMenuBar* DemoMenuBar(TRect R) {
    R.B.Y = R.A.Y + 1;
    return new TMenuBar(
        R,
        NewMenu(NewSubMenu(
            "~F~ile", hcNoContext,
            NewMenu(NewItem(
                "~B~rowser", "F3", kbF3, cmBrowse, hcNoContext,
                NewItem("~D~ialog", "F2", kbF2, cmDialog, hcNoContext,
                        NewItem("~A~sk", "", 0, cmAsk, hcNoContext,
                                NewLine(NewItem("D~o~s Shell", "", 0, cmDosShell, hcNoContext,
                                                NewItem("E~x~it", "Alt-X", kbAltX, cmQuit,
                                                        hcNoContext, nullptr))))))),
            NewSubMenu(
                "~W~indow", hcNoContext,
                NewMenu(NewItem("~N~ext", "F6", kbF6, cmNext, hcNoContext,
                                NewItem("~Z~oom", "F5", kbF5, cmZoom, hcNoContext,
                                        NewItem("~S~ize/Move", "Ctrl-F5", kbCtrlF5, cmResize,
                                                hcNoContext,
                                                NewItem("~C~lose", "Alt-F3", kbAltF3, cmClose,
                                                        hcNoContext, nullptr))))),
                NewSubMenu("~H~elp", hcNoContext,
                           NewMenu(NewItem("~A~bout...", "", 0, cmAboutDemo, hcNoContext, nullptr)),
                           nullptr)))));
}

TStatusLine* DemoStatusLine(TRect R) {
    R.A.Y = R.B.Y - 1;
    return new TStatusLine(
        R, NewStatusDef(
               0, 0xFFFF,
               NewStatusKey(
                   "~Alt+X~ Exit", kbAltX, cmQuit,
                   NewStatusKey("~F2~ Dialog", kbF2, cmDialog,
                                NewStatusKey("~F3~ Browser", kbF3, cmBrowse,
                                             NewStatusKey("~Alt+F3~ Close", kbAltF3, cmClose,
                                                          NewStatusKey("~F10~ Menu", kbF10, cmMenu,
                                                                       StdStatusKeys(nullptr)))))),
               nullptr));
}

class TDemoApp : public TApplication {
public:
    TDemoApp() : TApplication(&DemoStatusLine, &DemoMenuBar) {
        TRect r = GetExtent();
        Clock = new TClockView(TRect(r.B.X - 9, 0, r.B.X, 1));
        Insert(Clock);
        Heap = new THeapView(TRect(r.B.X - 13, r.B.Y - 1, r.B.X - 1, r.B.Y));
        Insert(Heap);
        InsertWindow(new TBrowser);
        std::memset(&Data, 0, sizeof Data);
        Data.Name[0] = 5;
        std::memcpy(Data.Name + 1, "hello", 5);
    }
    void Idle() override {
        TApplication::Idle();
        Clock->Update();
        Heap->Update();
    }
    void HandleEvent(TEvent& E) override {
        TApplication::HandleEvent(E);
        if (E.What != evCommand)
            return;
        switch (E.Message.Command) {
        case cmBrowse:
            InsertWindow(new TBrowser);
            break;
        case cmDialog: {
            Word c = ExecuteDialog(MakeDialog(), &Data);
            if (c == cmOK)
                MessageBox("Name %s, swap %d, options %d", mfInformation | mfOKButton,
                           {std::string(reinterpret_cast<char*>(Data.Name + 1), Data.Name[0]),
                            Data.Kind[0], Data.Flags[0]});
            break;
        }
        case cmAsk:
            MessageBox("Save 100% of the changes?",
                       mfConfirmation | mfYesButton | mfNoButton | mfCancelButton);
            break;
        case cmAboutDemo:
            MessageBox("\x03The view layer\r\x03of Vellomar", mfInformation | mfOKButton);
            break;
        default:
            return;
        }
        ClearEvent(E);
    }

    TClockView* Clock;
    THeapView* Heap;
    RDemoData Data;
};

} // namespace

int main() {
    std::unique_ptr<TTerminalScreen> screen = TTerminalScreen::Create();
    if (!screen) {
        std::fputs("tv_demo: not a terminal\n", stderr);
        return 2;
    }
    ScreenBackend = screen.get();
    screen->Screen().Blinking(false);
    {
        TDemoApp app;
        app.Run();
    }
    ScreenBackend = nullptr;
    return 0;
}
