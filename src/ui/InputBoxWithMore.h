#pragma once
// The input box with an explanation: the text More on MoreLines lines above
// an input line labelled ALabel, with the buttons "O~K~" and "Cancel".

#include <string>

#include "shared/Types.h"
#include "tv/views/TRect.h"

// A box of 60 x (MoreLines + 6) centred on the desktop; see
// InputBoxRectWithMore.
Word InputBoxWithMore(const std::string& Title, const std::string& ALabel, const std::string& More,
                      Integer MoreLines, std::string& S, Byte Limit);
// The box over Bounds (desktop coordinates), run modally with S (cut to
// Limit characters) offered for editing. Unless it ends with cmCancel, S
// holds the entry afterwards. Answers the closing command; cmCancel without
// a desktop.
Word InputBoxRectWithMore(const TRect& Bounds, const std::string& Title, const std::string& ALabel,
                          const std::string& More, Integer MoreLines, std::string& S, Byte Limit);
