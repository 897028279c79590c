#pragma once
// A numeric input line that accepts only values in FromValue..ToValue: a
// dialog closed with OK stays open while the value lies outside. No message
// is shown.

#include "ui/TDecimalInputLIne.h"

class TRangedDecimalInputLIne : public TDecimalInputLIne {
public:
    TRangedDecimalInputLIne(const TRect& Bounds, Integer ANumBytes, bool AHexFlag,
                            Longint AFromValue, Longint AToValue);

    // False when the input line's own check fails or the value lies outside
    // FromValue..ToValue. cmValid (the check of a freshly built view) is
    // always accepted: no value has been loaded then.
    bool Valid(Word Command) override;

    Longint FromValue;
    Longint ToValue;
};
