#pragma once
// The long-name batch: a DOS batch file (CR LF lines, code page 437/850
// bytes) of "ren" commands that give copied files their long names back. It
// is run by a command interpreter in a DOS box, and its names come from a
// damaged disk, so every name is made harmless before it is written.

#include <array>
#include <string>

#include "tv/objects/TStream.h"

// The four "REM" head lines (without line ends) of a batch created on Date
// (YYYYMMDD) at Time (HH:MM:SS).
std::array<std::string, 4> Lfn_Batch_Head(const std::string& Date, const std::string& Time);

// Writes the head lines with today's date and the time of day to S, each
// ended by CR LF. True when S is still stOk afterwards.
bool Write_Lfn_Batch_Head(TStream& S);

// Writes Line and CR LF at the position of S. True when S is still stOk.
bool Write_Batch_Line(TStream& S, const std::string& Line);

// LongName as a batch line may hold it: without the characters a long name
// cannot hold (" * / : < > ? \ |) and without control characters (below 32
// and 127); every "%" doubled, so the interpreter reads it as itself. ""
// when nothing is left.
std::string Lfn_Batch_Name(const std::string& LongName);

// True when the short path can stand between double quotes: it holds no
// double quote and no control character.
bool Lfn_Batch_Path_Safe(const std::string& ShortPath);

// The command: "ren", the short path between double quotes with every "%"
// doubled, a blank and BatchName (made by Lfn_Batch_Name) between double
// quotes. ShortPath must be safe (Lfn_Batch_Path_Safe).
std::string Lfn_Batch_Command(const std::string& ShortPath, const std::string& BatchName);
