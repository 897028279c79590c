#pragma once
// Message boxes: a titled dialog with a text and the buttons the flags ask
// for (mfYesButton, mfNoButton, mfOKButton, mfCancelButton, in that order),
// run modally on the desktop. The answer is the command of the button
// chosen; Esc and the close icon give cmCancel.
//
// Callable from anywhere: inside long work, inside other modal loops,
// during shut-down. Without an application or desktop there is no screen:
// the text goes to stderr and the answer is the most careful button offered
// (Cancel, else No, else OK, else Yes; cmCancel when none).

#include <initializer_list>
#include <string_view>

#include "shared/Types.h"
#include "tv/views/TRect.h"
#include "util/FormatStr.h"

// The box for Msg with AOptions: the type in the low bits (mfWarning,
// mfError, mfInformation, mfConfirmation gives the title) and the buttons.
// Msg is shown as it is: no "%" is interpreted, so file names are safe.
Word MessageBox(std::string_view Msg, Word AOptions);
// The same with Msg formatted by FormatStr with Params first.
Word MessageBox(std::string_view Msg, Word AOptions, std::initializer_list<RFormatArg> Params);
// The box with the bounds R (desktop coordinates).
Word MessageBoxRect(const TRect& R, std::string_view Msg, Word AOptions);
