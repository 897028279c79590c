#include "ui/TActionWindow.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "shared/DrDef.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TFrame.h"
#include "tv/views/TProgram.h"

TActionWindow::TActionWindow(const TRect& Bounds, std::string_view Ueberschrift)
    : TWindow(Bounds, Ueberschrift, wnNoNumber) {
    Flags = wfMove | wfClose;
    Palette = wpGrayWindow;
}

std::unique_ptr<TActionWindow> TActionWindow::Init(int X1, int Y1, int X2, int Y2,
                                                   std::string_view Ueberschrift) {
    std::unique_ptr<TActionWindow> w(new (std::nothrow)
                                         TActionWindow(TRect(X1, Y1, X2, Y2), Ueberschrift));
    if (w == nullptr)
        return nullptr;
    w->Breite = static_cast<Integer>(std::max(0, X2 - X1 - 2));
    w->Hoehe = static_cast<Integer>(std::max(0, Y2 - Y1 - 2));
    std::size_t bytes = static_cast<std::size_t>(w->Breite) * static_cast<std::size_t>(w->Hoehe);
    w->Lines.reset(new (std::nothrow) char[bytes == 0 ? 1 : bytes]);
    if (w->Lines == nullptr)
        return nullptr;
    std::memset(w->Lines.get(), ' ', bytes);
    w->Stop = false;
    w->Options |= ofCentered | ofPreProcess;
    return w;
}

std::unique_ptr<TActionWindow> TActionWindow::Init2(int X1, int Y1, int X2, int Y2,
                                                    std::string_view Ueberschrift) {
    std::unique_ptr<TActionWindow> w = Init(X1, Y1, X2, Y2, Ueberschrift);
    if (w != nullptr)
        w->Options &= static_cast<Word>(~ofCentered);
    return w;
}

std::string_view TActionWindow::Ring_Line(int I) const {
    return std::string_view(Lines.get() + static_cast<std::size_t>(I) * Breite,
                            static_cast<std::size_t>(Breite));
}

void TActionWindow::Info(const std::string& S) {
    Display(S, Status);
}

void TActionWindow::Display(const std::string& S1, const std::string& S2) {
    Append(S1);
    Status = S2;
    DrawView();
}

void TActionWindow::Append(const std::string& S1) {
    if (Hoehe > 0 && Breite > 0) {
        int k = (FirstLine + NoLines) % Hoehe;
        char* line = Lines.get() + static_cast<std::size_t>(k) * Breite;
        std::memset(line, ' ', static_cast<std::size_t>(Breite));
        // Longer texts are cut: the window is a console of fixed width.
        std::memcpy(line, S1.data(), std::min<std::size_t>(S1.size(), Breite));
        if (NoLines < Hoehe)
            ++NoLines;
        else
            FirstLine = static_cast<Integer>((FirstLine + 1) % Hoehe);
    }
    Undrawn = true;
}

void TActionWindow::New_Title(const std::string& S) {
    Title = S;
    DrawView();
}

void TActionWindow::Draw() {
    Undrawn = false;
    TWindow::Draw();
    for (int i = 0; i < NoLines; ++i) {
        WriteStr(1, i + 1, Ring_Line((FirstLine + i) % Hoehe), 1);
        if (!Status.empty())
            WriteStr(1, Size.Y - 2, Status, 9);
    }
}

void TActionWindow::SetState(Word AState, bool Enable) {
    TWindow::SetState(AState, Enable);
    // The frame redraws itself on these changes and would hide the lines.
    if (AState & (sfActive | sfSelected | sfDragging))
        DrawView();
    if (TProgram::Application != nullptr)
        TProgram::Application->Idle();
}

void TActionWindow::HandleEvent(TEvent& Event) {
    if (Event.What == evBroadcast) {
        switch (Event.Message.Command) {
        case cmActionWindowUpdate:
            // Consumed, so that only the first action window shows the line.
            // Without a line it draws what was appended since it last drew.
            if (Event.Message.InfoPtr != nullptr)
                Info(*static_cast<const std::string*>(Event.Message.InfoPtr));
            else if (Undrawn)
                DrawView();
            ClearEvent(Event);
            return;
        case cmActionWindowAppend:
            if (Event.Message.InfoPtr != nullptr)
                Append(*static_cast<const std::string*>(Event.Message.InfoPtr));
            ClearEvent(Event);
            return;
        case cmActionWindowNewTitle:
            if (Event.Message.InfoPtr != nullptr)
                New_Title(*static_cast<const std::string*>(Event.Message.InfoPtr));
            ClearEvent(Event);
            return;
        case cmActionWindowDone:
            // Turned into our own close command, so that the window's
            // handling closes it as the close icon would.
            Event.What = evCommand;
            Event.Message.Command = cmClose;
            Event.Message.InfoPtr = nullptr;
            break;
        default:
            break;
        }
    }
    // May close and delete this window: nothing of it is touched afterwards.
    TWindow::HandleEvent(Event);
}

TActionWindow* Open_On_Desktop(std::unique_ptr<TActionWindow> W) {
    TActionWindow* w = W.release();
    if (w != nullptr && TProgram::Desktop != nullptr)
        TProgram::Desktop->Insert(w);
    return w;
}

void Close_On_Desktop(TActionWindow* W) {
    if (W != nullptr && TProgram::Desktop != nullptr && TProgram::Desktop->IndexOf(W) >= 0)
        TProgram::Desktop->Delete(W);
}
