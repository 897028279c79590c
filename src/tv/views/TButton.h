#pragma once
// A push button with a "~x~" title and a shadow. Pressing it (a click,
// Space while focused, its hot key, Enter while it is the default) sends its
// command to the owner; it is greyed and inert while the command is
// disabled.

#include <string>
#include <string_view>

#include "tv/views/TView.h"

class TButton : public TView {
public:
    // A button over Bounds (usually two lines: face and shadow) with
    // ATitle, sending ACommand; AFlags of bfDefault, bfLeftJust,
    // bfBroadcast (send the command as a broadcast to the owner instead of
    // queueing it) and bfGrabFocus (a click also focuses it).
    TButton(const TRect& Bounds, std::string_view ATitle, Word ACommand, Byte AFlags);

    void Draw() override;
    // Draws the face up or pressed down.
    void DrawState(bool Down);
    void HandleEvent(TEvent& Event) override;
    void SetState(Word AState, bool Enable) override;
    // Takes or gives back the default role while a non-default button has
    // the focus.
    void MakeDefault(bool Enable);
    // Sends the command (see the constructor).
    virtual void Press();
    // Entries: normal, default, selected, disabled text; normal, default,
    // selected shortcut; shadow (dialog palette 10..15).
    TPalette* GetPalette() override;

    std::string Title;
    Word Command;
    Byte Flags;
    bool AmDefault;
};
