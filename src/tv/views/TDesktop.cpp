#include "tv/views/TDesktop.h"

#include "tv/views/TBackground.h"

TDesktop::TDesktop(const TRect& Bounds, TBackgroundFactory ABackground) : TGroup(Bounds) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    TRect r = GetExtent();
    Background = ABackground ? ABackground(r) : InitBackground(r);
    if (Background)
        Insert(Background);
}

TBackground* TDesktop::InitBackground(const TRect& Bounds) {
    return new TBackground(Bounds, '\xB0');
}

void TDesktop::HandleEvent(TEvent& Event) {
    TGroup::HandleEvent(Event);
    if (Event.What != evCommand)
        return;
    switch (Event.Message.Command) {
    case cmNext:
        if (Valid(cmReleasedFocus))
            SelectNext(false);
        ClearEvent(Event);
        break;
    case cmPrev:
        if (Valid(cmReleasedFocus) && Current)
            Current->PutInFrontOf(Background);
        ClearEvent(Event);
        break;
    default:
        break;
    }
}
