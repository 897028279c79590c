#pragma once
// The long-name script: the renames of the long-name batch for a POSIX
// shell, so that a copy made with 8.3 names gets its long names back on
// Linux. Its names are UTF-8 (from the UTF-16 names the disk holds) and come
// from a damaged disk, so every argument is quoted: no name can run a
// command. Lines end in LF.

#include <array>
#include <string>

#include "tv/objects/TStream.h"

// The head lines (without line ends) of a script created on Date
// (YYYYMMDD) at Time (HH:MM:SS): "#!/bin/sh" first. There is no "set -e":
// one rename that fails must not keep the others from being made.
std::array<std::string, 5> Lfn_Script_Head(const std::string& Date, const std::string& Time);

// Writes the head lines with today's date and the time of day to S, each
// ended by LF. True when S is still stOk afterwards.
bool Write_Lfn_Script_Head(TStream& S);

// Writes Line and LF at the position of S. True when S is still stOk.
bool Write_Script_Line(TStream& S, const std::string& Line);

// Text as one word of the shell, taken literally: between single quotes,
// each "'" written as '\'' (the quote ended, an escaped quote, the quote
// begun again). Nothing between single quotes is expanded.
std::string Shell_Quoted(const std::string& Text);

// The command that renames From to To (paths, UTF-8): "mv --" with both
// quoted, made only where nothing stands at To yet (mv would move a
// directory into a directory of that name, or replace a file), as the
// batch's ren leaves a taken name alone.
std::string Lfn_Script_Command(const std::string& From, const std::string& To);

// The script that goes beside the batch BatchPath: its name with the
// extension (after the last "." of the last name) replaced by ".sh"
// ("names.bat" gives "names.sh"), or ".sh" added where there is none or it
// is ".sh" already.
std::string Lfn_Script_Path(const std::string& BatchPath);
