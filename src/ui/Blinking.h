#pragma once
// The meaning of attribute bit 7 on the active screen: Status true makes the
// foreground blink, false gives the light background colours 8..15, which
// the program's palettes use. Nothing without a screen back end.
void Blinking(bool Status);
