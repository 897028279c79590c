// A look at the terminal back end by eye or through tmux: all 256
// characters, the 16 x 16 colours, and every decoded event echoed.
// Ins switches the cursor shape, F2 runs a shell command, F9 raises a
// run-time error, Alt+X or F10 ends.

#include <cstdio>
#include <deque>
#include <string>

#include "tv/platform/Cp437.h"
#include "tv/platform/TTerminalScreen.h"
#include "util/RunError.h"

namespace {

void Box(TScreen& S, int X, int Y, int W, int H, Byte Attr) {
    S.Fill(X, Y, W, H, TScreenCell{' ', Attr});
    for (int x = X + 1; x < X + W - 1; ++x) {
        S.PutCell(x, Y, TScreenCell{0xCD, Attr});
        S.PutCell(x, Y + H - 1, TScreenCell{0xC4, Attr});
    }
    for (int y = Y + 1; y < Y + H - 1; ++y) {
        S.PutCell(X, y, TScreenCell{0xBA, Attr});
        S.PutCell(X + W - 1, y, TScreenCell{0xB3, Attr});
    }
    S.PutCell(X, Y, TScreenCell{0xC9, Attr});
    S.PutCell(X + W - 1, Y, TScreenCell{0xB8, Attr});
    S.PutCell(X, Y + H - 1, TScreenCell{0xD3, Attr});
    S.PutCell(X + W - 1, Y + H - 1, TScreenCell{0xD9, Attr});
}

std::string Describe(const TEvent& E) {
    char line[120];
    switch (E.What) {
    case evKeyDown:
        std::snprintf(line, sizeof(line), "key %04X shift %04X char %3d '%c'", E.KeyDown.KeyCode,
                      E.KeyDown.ShiftState, E.KeyDown.CharCode(),
                      E.KeyDown.CharCode() >= 32 ? E.KeyDown.CharCode() : ' ');
        break;
    case evMouseDown:
    case evMouseUp:
    case evMouseMove:
    case evMouseAuto:
    case evMouseWheel: {
        const char* kind = E.What == evMouseDown   ? "down"
                           : E.What == evMouseUp   ? "up"
                           : E.What == evMouseMove ? "move"
                           : E.What == evMouseAuto ? "auto"
                                                   : "wheel";
        std::snprintf(line, sizeof(line), "mouse %s at %d,%d buttons %d%s wheel %d", kind,
                      E.Mouse.Where.X, E.Mouse.Where.Y, E.Mouse.Buttons,
                      E.Mouse.Double ? " double" : "", E.Mouse.Wheel);
        break;
    }
    case evResize:
        std::snprintf(line, sizeof(line), "resize to %d x %d", ScreenBackend->Screen().Width(),
                      ScreenBackend->Screen().Height());
        break;
    default:
        std::snprintf(line, sizeof(line), "event %04X", E.What);
    }
    return line;
}

std::deque<std::string> Log;

void Draw(TTerminalScreen& T) {
    TScreen& s = T.Screen();
    s.Clear(0x07);
    char title[100];
    const RTimeOfDay t = T.Clock().TimeOfDay();
    static const char* kinds[] = {"Color", "BlackWhite", "Monochrome"};
    std::snprintf(title, sizeof(title), " Screen %d x %d  palette %s  colours %d  %02d:%02d:%02d ",
                  s.Width(), s.Height(), kinds[static_cast<int>(T.PaletteKind())], T.ColorCount(),
                  t.Hour, t.Minute, t.Second);
    s.Fill(0, 0, s.Width(), 1, TScreenCell{' ', 0x70});
    s.WriteText(0, 0, title, 0x70);
    // All 256 characters, row by row, on blue.
    Box(s, 0, 1, 35, 18, 0x1F);
    for (int i = 0; i < 256; ++i)
        s.PutCell(2 + (i % 16) * 2, 2 + i / 16, TScreenCell{static_cast<Byte>(i), 0x1E});
    // Every attribute: background down, foreground across.
    Box(s, 36, 1, 36, 18, 0x07);
    for (int bg = 0; bg < 16; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            const Byte attr = static_cast<Byte>(bg * 16 + fg);
            s.PutCell(38 + fg * 2, 2 + bg,
                      TScreenCell{static_cast<Byte>('0' + (fg < 10 ? fg : fg + 7)), attr});
            s.PutCell(39 + fg * 2, 2 + bg, TScreenCell{0xDB, attr});
        }
    s.WriteText(
        0, 19,
        "F2 shell  F9 run-time error  Alt+X/F10 end  blocks: \xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf",
        0x0F);
    int y = 20;
    for (const std::string& l : Log)
        s.WriteText(0, y++, l, 0x0A);
    s.SetCursor(79, 0);
    s.ShowCursor(true);
}

} // namespace

int main() {
    Install_Fatal_Signal_Handlers();
    auto screen = TTerminalScreen::Create();
    if (!screen) {
        std::fprintf(stderr, "no terminal\n");
        return 1;
    }
    ScreenBackend = screen.get();
    screen->Screen().Blinking(false);
    const char held[] = "a line written while the screen was up\n";
    Std_Out_Write(held, sizeof(held) - 1);
    Draw(*screen);
    for (;;) {
        TEvent e;
        if (!screen->GetEvent(e, 100)) {
            Draw(*screen); // the clock in the title: idle runs
            continue;
        }
        if (e.What == evKeyDown && (e.KeyDown.KeyCode == kbAltX || e.KeyDown.KeyCode == kbF10))
            break;
        if (e.What == evKeyDown && e.KeyDown.KeyCode == kbF9)
            RunError(204);
        if (e.What == evKeyDown && e.KeyDown.KeyCode == kbIns)
            screen->Screen().SetCursorBlock(!screen->Screen().CursorBlock());
        if (e.What == evKeyDown && e.KeyDown.KeyCode == kbF2) {
            const int r = screen->Shell({"sh", "-c", "echo in the shell; sleep 1; exit 7"});
            Log.push_back("shell ended with " + std::to_string(r));
        }
        Log.push_back(Describe(e));
        while (Log.size() > static_cast<std::size_t>(screen->Screen().Height() - 20))
            Log.pop_front();
        Draw(*screen);
    }
    ScreenBackend = nullptr;
    screen.reset();
    std::printf("demo ended\n");
    return 0;
}
