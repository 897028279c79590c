#pragma once
// An input line bound to a number of 1, 2 or 4 bytes (unsigned byte,
// unsigned word, signed longint), shown in decimal (padded on the right with
// blanks) or in upper-case hexadecimal (zero-filled).

#include "tv/views/TInputLine.h"

class TDecimalInputLIne : public TInputLine {
public:
    // ANumBytes 1, 2 or 4; the text holds at most 3, 5 or 10 decimal digits,
    // or 2 x ANumBytes hexadecimal ones.
    TDecimalInputLIne(const TRect& Bounds, Integer ANumBytes, bool AHexFlag);

    // NumBytes.
    Word DataSize() override;
    // The text parsed (decimal: trailing blanks removed, not a number gives
    // 0) into NumBytes little-endian bytes.
    void GetData(void* Rec) override;
    // The text of the value in Rec (NumBytes little-endian bytes).
    void SetData(const void* Rec) override;

    // The value the text stands for, as GetData parses it.
    Longint Value() const;

    Integer NumBytes;
    bool HexFlag;
};

// The longest text of a number of ANumBytes bytes.
int Decimal_Input_Length(Integer ANumBytes, bool AHexFlag);
