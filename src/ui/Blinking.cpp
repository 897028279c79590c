#include "ui/Blinking.h"

#include "tv/platform/TScreenBackend.h"

void Blinking(bool Status) {
    if (ScreenBackend != nullptr)
        ScreenBackend->Screen().Blinking(Status);
}
