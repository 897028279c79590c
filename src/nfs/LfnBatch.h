#pragma once
// The long-name batch: a DOS batch file (CR LF lines, code page 437/850
// bytes) of "ren" commands that give copied files their long names back. It
// is run by a command interpreter in a DOS box, and its names come from a
// damaged disk, so every name is made harmless before it is written.

#include <array>
#include <memory>
#include <string>

#include "tv/objects/TBufStream.h"
#include "tv/objects/TStream.h"

class OTargetDir;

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
// when nothing is left, or only dots and blanks ("." and ".." name the
// directory itself and its parent, "..." its parent's parent).
std::string Lfn_Batch_Name(const std::string& LongName);

// True when the short path can stand between double quotes and names what
// it says: it holds no double quote and no control character, and none of
// its "\"-separated names is only dots (".", "..": another directory).
bool Lfn_Batch_Path_Safe(const std::string& ShortPath);

// The command: "ren", the short path between double quotes with every "%"
// doubled, a blank and BatchName (made by Lfn_Batch_Name) between double
// quotes. ShortPath must be safe (Lfn_Batch_Path_Safe).
std::string Lfn_Batch_Command(const std::string& ShortPath, const std::string& BatchName);

// The batch as a file of its own: a buffered stream on a file made anew in
// a directory held open (util/TargetDir.h), so that a link planted at its
// name is refused, never followed.
class TLfnBatchFile : public TBufStream {
public:
    // The batch file Name in Dir, with a window of BufSize bytes: a regular
    // file of that name (an earlier run's batch) is replaced; a symbolic
    // link or anything else there is refused and left as it is. nullptr
    // with the reason in Why.
    static std::unique_ptr<TLfnBatchFile> Create_In(const OTargetDir& Dir, const std::string& Name,
                                                    Word BufSize, std::string& Why);

private:
    explicit TLfnBatchFile(Word BufSize) : TBufStream(BufSize) {}
};

// Writes what the window of S still holds and has the system write the file
// through, so that a batch that did not reach its file whole is known before
// it is closed: true when every byte did; false with the reason in Why (the
// system's error text).
bool Finish_Lfn_Batch(TBufStream& S, std::string& Why);
