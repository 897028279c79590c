#include "ui/TRangedDecimalInputLIne.h"

#include "tv/views/ViewConsts.h"
#include "util/Strings.h"

TRangedDecimalInputLIne::TRangedDecimalInputLIne(const TRect& Bounds, Integer ANumBytes,
                                                 bool AHexFlag, Longint AFromValue,
                                                 Longint AToValue)
    : TDecimalInputLIne(Bounds, ANumBytes, AHexFlag), FromValue(AFromValue), ToValue(AToValue) {}

bool TRangedDecimalInputLIne::Valid(Word Command) {
    if (!TDecimalInputLIne::Valid(Command))
        return false;
    // A view that was just built holds no value yet; judging its empty text
    // would refuse the whole dialog before its data is loaded.
    if (Command == cmValid)
        return true;
    // Parsed as decimal whatever HexFlag says: the range check works on the
    // text as the user typed it in decimal.
    Longint v = s2l(rtrim(Data));
    return FromValue <= v && v <= ToValue;
}
