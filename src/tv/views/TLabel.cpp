#include "tv/views/TLabel.h"

#include <cctype>

#include "tv/views/TGroup.h"

TLabel::TLabel(const TRect& Bounds, std::string_view AText, TView* ALink)
    : TStaticText(Bounds, AText), Link(ALink) {
    Options |= ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast;
}

TPalette* TLabel::GetPalette() {
    static TPalette palette{7, 8, 9, 9};
    return &palette;
}

void TLabel::Draw() {
    Word color = Light ? GetColor(0x0402) : GetColor(0x0301);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(color), Size.X);
    b.MoveCStr(1, Text, color);
    WriteLine(0, 0, Size.X, 1, b);
}

void TLabel::FocusLink(TEvent& Event) {
    if (Link && (Link->Options & ofSelectable) && !(Link->State & sfDisabled))
        Link->Focus();
    ClearEvent(Event);
}

void TLabel::HandleEvent(TEvent& Event) {
    TStaticText::HandleEvent(Event);
    if (Event.What == evMouseDown) {
        FocusLink(Event);
    } else if (Event.What == evKeyDown) {
        char c = HotKey(Text);
        if (c == 0)
            return;
        Byte ch = Event.KeyDown.CharCode();
        if (Event.KeyDown.KeyCode == Get_Alt_Code(c) ||
            (Owner && Owner->Phase == phPostProcess &&
             std::toupper(ch) == static_cast<unsigned char>(c)))
            FocusLink(Event);
    } else if (Event.What == evBroadcast && Link &&
               (Event.Message.Command == cmReceivedFocus ||
                Event.Message.Command == cmReleasedFocus)) {
        bool light = (Link->State & sfFocused) != 0;
        if (light != Light) {
            Light = light;
            DrawView();
        }
    }
}
