#pragma once
// The status line on the last line: keys with their texts for the current
// help-context range, clickable, greyed while their command is disabled.
// It sees every key and every click on it before the rest of the program,
// in modal loops too, and turns a key of the current definition into its
// command. Keys with an empty text are hidden but work all the same.
//
// Ownership: the line owns its definitions and their items.

#include <string>
#include <string_view>

#include "tv/views/TView.h"

struct TStatusItem {
    TStatusItem() = default;
    TStatusItem(const TStatusItem&) = delete;
    TStatusItem& operator=(const TStatusItem&) = delete;

    TStatusItem* Next = nullptr;
    std::string Text; // "~x~" text; empty: hidden
    Word KeyCode = 0;
    Word Command = 0;
};

struct TStatusDef {
    TStatusDef() = default;
    TStatusDef(const TStatusDef&) = delete;
    TStatusDef& operator=(const TStatusDef&) = delete;
    ~TStatusDef();

    TStatusDef* Next = nullptr;
    Word Min = 0; // help contexts Min..Max use this definition
    Word Max = 0;
    TStatusItem* Items = nullptr; // owned
};

// A definition for the help contexts AMin..AMax with AItems, before ANext.
TStatusDef* NewStatusDef(Word AMin, Word AMax, TStatusItem* AItems, TStatusDef* ANext);
// A key before ANext.
TStatusItem* NewStatusKey(std::string_view AText, Word AKeyCode, Word ACommand, TStatusItem* ANext);
// The standard hidden keys before ANext: Alt+X cmQuit, F10 cmMenu, Alt+F3
// cmClose, F5 cmZoom, Ctrl+F5 cmResize, F6 cmNext, Shift+F6 cmPrev.
TStatusItem* StdStatusKeys(TStatusItem* ANext);

class TStatusLine : public TView {
public:
    // A line over Bounds with ADefs (owned).
    TStatusLine(const TRect& Bounds, TStatusDef* ADefs);
    ~TStatusLine() override;

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Follows the help context of the innermost modal view: picks the
    // definition and redraws when the context changed.
    virtual void Update();
    // A hint shown after the keys for a help context; none by default.
    virtual std::string Hint(Word AHelpCtx);
    // Entries: normal, disabled, shortcut, selected, selected disabled,
    // selected shortcut (application palette 2..7).
    TPalette* GetPalette() override;

    TStatusDef* Defs;
    TStatusItem* Items = nullptr; // of the current definition

private:
    void FindItems();
    void DrawSelect(TStatusItem* Selected);
    TStatusItem* ItemMouseIsIn(TPoint Mouse);
};
