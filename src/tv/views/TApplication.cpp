#include "tv/views/TApplication.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "tv/platform/TScreenBackend.h"
#include "tv/views/TDesktop.h"

TApplication::TApplication(TStatusLineFactory AStatusLine, TMenuBarFactory AMenuBar,
                           TDesktopFactory ADesktop)
    : TProgram(AStatusLine, AMenuBar, ADesktop) {}

void TApplication::HandleEvent(TEvent& Event) {
    TProgram::HandleEvent(Event);
    if (Event.What != evCommand)
        return;
    switch (Event.Message.Command) {
    case cmDosShell:
        ClearEvent(Event);
        DosShell();
        break;
    case cmTile:
        ClearEvent(Event);
        Tile();
        break;
    case cmCascade:
        ClearEvent(Event);
        Cascade();
        break;
    default:
        break;
    }
}

void TApplication::DosShell() {
    if (!ScreenBackend)
        return;
    const char* shell = std::getenv("SHELL");
    std::vector<std::string> argv{shell && *shell ? shell : "/bin/sh"};
    ScreenBackend->Shell(argv);
    RedrawAll();
}

namespace {

std::vector<TView*> Tileable() {
    std::vector<TView*> v;
    if (TProgram::Desktop)
        TProgram::Desktop->ForEach([&](TView* P) {
            if ((P->Options & ofTileable) && (P->State & sfVisible))
                v.push_back(P);
        });
    return v;
}

} // namespace

void TApplication::Tile() {
    std::vector<TView*> v = Tileable();
    if (v.empty())
        return;
    TRect r = Desktop->GetExtent();
    int n = static_cast<int>(v.size());
    int cols = 1;
    while (cols * cols < n)
        ++cols;
    int rows = (n + cols - 1) / cols;
    for (int i = 0; i < n; ++i) {
        int c = i % cols, rw = i / cols;
        TRect b(r.A.X + c * r.B.X / cols, r.A.Y + rw * r.B.Y / rows, r.A.X + (c + 1) * r.B.X / cols,
                r.A.Y + (rw + 1) * r.B.Y / rows);
        v[i]->Locate(b);
    }
}

void TApplication::Cascade() {
    std::vector<TView*> v = Tileable();
    if (v.empty())
        return;
    TRect r = Desktop->GetExtent();
    int n = static_cast<int>(v.size());
    // Front-most last: it gets the innermost place.
    for (int i = 0; i < n; ++i) {
        int k = n - 1 - i;
        TRect b(r.A.X + k, r.A.Y + k, r.B.X, r.B.Y);
        v[i]->Locate(b);
    }
}
