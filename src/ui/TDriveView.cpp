#include "ui/TDriveView.h"

#include "tv/views/TButton.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TProgram.h"
#include "util/FormatStr.h"
#include "util/Strings.h"

namespace {

TPalette Dialog_Entries() {
    TPalette p;
    p.Resize(32);
    for (int i = 1; i <= 32; ++i)
        p[i] = static_cast<Byte>(31 + i);
    return p;
}

// Application entries of the drive-box button shadow, selected or not.
constexpr Byte DRIVE_SHADOW_SELECTED = 153;
constexpr Byte DRIVE_SHADOW_NORMAL = 154;
constexpr int DRIVE_SHADOW_ENTRY = 15;

TRect Drive_Bounds(Integer ADrvNo) {
    int n = ADrvNo % 128;
    int c = n % 3;
    int r = n / 3;
    return TRect(c * 18 + 1, r * 8 + 5, c * 18 + 18, r * 8 + 12);
}

} // namespace

TPalette CDrive = Dialog_Entries();

TDriveView::TDriveView(Integer ADrvNo, const RGeometrie& AGeo)
    : TDialog(Drive_Bounds(ADrvNo), "HD " + i2s(ADrvNo)), DrvNo(ADrvNo), Geo(AGeo), Colors(CDrive) {
    Options |= ofFirstClick;
    Flags = 0;
    State &= static_cast<Word>(~sfShadow);
    Button = new TButton(TRect(2, 4, 13, 6), "RECOVER", cmStartRecovery, bfDefault);
    Button->Hide();
    Insert(Button);
}

void TDriveView::Draw() {
    // The button's shadow follows the box's selection, so the pressed look
    // matches the box colour.
    Byte text;
    if (GetState(sfSelected)) {
        text = 5;
        Colors[DRIVE_SHADOW_ENTRY] = DRIVE_SHADOW_SELECTED;
    } else {
        text = 4;
        Colors[DRIVE_SHADOW_ENTRY] = DRIVE_SHADOW_NORMAL;
    }
    TDialog::Draw();
    WriteStr(2, 1, FormatStr("%4d*%3d*%3d", Geo.Zylinder, Geo.Kopf, Geo.Sektor), text);
    WriteStr(2, 2, FormatStr("%8d sec  ", Geo.SekCount), text);
    WriteStr(4, 3, FormatStr("%4d MB", Geo.SekCount / 2048), text);
}

void TDriveView::HandleEvent(TEvent& Event) {
    if (Event.What == evBroadcast && Event.Message.Command == cmChangeRecoveryStatus)
        return;
    if (Event.What == evKeyDown &&
        (Event.KeyDown.KeyCode == kbTab || Event.KeyDown.KeyCode == kbShiftTab)) {
        Word c = Event.KeyDown.KeyCode == kbTab ? cmNext : cmPrev;
        ClearEvent(Event);
        if (TProgram::Desktop != nullptr)
            Message(TProgram::Desktop, evCommand, c, nullptr);
        return;
    }
    TDialog::HandleEvent(Event);
    if (Event.What != evBroadcast)
        return;
    switch (Event.Message.Command) {
    case cmDisableDrive:
        break;
    case cmShowAll:
        Button->Show();
        break;
    case cmDisableOtherDrives:
        if ((Event.Message.InfoLong() & 0xFF) != DrvNo) {
            Button->Hide();
            SetState(sfDisabled, true);
            // For good: the box takes no event any more.
            EventMask = 0;
        }
        break;
    case cmWhoIsSelected:
        if (GetState(sfSelected)) {
            ClearEvent(Event);
            Event.Message.InfoPtr = reinterpret_cast<void*>(static_cast<std::intptr_t>(DrvNo));
        }
        break;
    default:
        break;
    }
}

void TDriveView::SetState(Word AState, bool Enable) {
    TDialog::SetState(AState, Enable);
    // A change of selection redraws only the frame; the texts and the
    // shadow colour follow it too.
    if (AState & (sfSelected | sfActive))
        DrawView();
}

TPalette* TDriveView::GetPalette() {
    if (TProgram::AppPalette == apColor)
        return &Colors;
    return TDialog::GetPalette();
}
