#pragma once
// The area between the menu bar and the status line that holds the
// windows, over a background. cmNext brings the back-most window to the
// front, cmPrev sends the front window to the back.

#include "tv/views/TGroup.h"

class TBackground;

class TDesktop : public TGroup {
public:
    // Makes the background of a desktop over Bounds (its extent).
    using TBackgroundFactory = TBackground* (*)(const TRect& Bounds);

    // A desktop over Bounds; its background comes from ABackground (the
    // standard one when nullptr). A subclass passes its own InitBackground
    // here: the constructor cannot call a subclass's virtual.
    explicit TDesktop(const TRect& Bounds, TBackgroundFactory ABackground = nullptr);

    // The standard background: the light shade pattern (character 176).
    static TBackground* InitBackground(const TRect& Bounds);

    void HandleEvent(TEvent& Event) override;

    TBackground* Background = nullptr;
};
