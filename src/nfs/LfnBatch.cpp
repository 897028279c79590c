#include "nfs/LfnBatch.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "shared/Types.h"
#include "util/Dates.h"
#include "util/TargetDir.h"

namespace {

bool Control_Char(Byte c) {
    return c < 32 || c == 127;
}

// A double quote would end the quoting, the others cannot stand in a long
// name and would only make ren fail or act on other files.
bool Foreign_In_Long_Name(Byte c) {
    return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
           c == '\\' || c == '|' || Control_Char(c);
}

// The interpreter expands "%" even between double quotes.
std::string Percent_Doubled(const std::string& s) {
    std::string r;
    r.reserve(s.size() + 8);
    for (char c : s) {
        r += c;
        if (c == '%')
            r += '%';
    }
    return r;
}

// "." and ".." name another directory, and "..." did in the DOS boxes the
// batch is run in; trailing dots and blanks are dropped from a name there.
bool Dots_Only(const std::string& s) {
    return s.find_first_not_of(". ") == std::string::npos;
}

// The text of a stream's ErrorInfo (TDosStream's codes).
std::string Stream_Error_Text(Integer Info) {
    switch (Info) {
    case 2:
        return "file not found";
    case 3:
        return "path not found";
    case 4:
        return "too many open files";
    case 5:
        return "access denied";
    default:
        return Info > 100 ? std::strerror(Info - 100) : "error " + std::to_string(Info);
    }
}

} // namespace

std::array<std::string, 4> Lfn_Batch_Head(const std::string& Date, const std::string& Time) {
    return {"REM VELLOMAR long name batch created: " + Date + " " + Time,
            "REM This batch file renames the recovered file to the long file names",
            "REM This batch must be started in a WIN95 dos box",
            "REM Check that the path names are correct"};
}

bool Write_Lfn_Batch_Head(TStream& S) {
    for (const std::string& line : Lfn_Batch_Head(Get_System_Date(), Get_System_Time()))
        Write_Batch_Line(S, line);
    return S.Status == stOk;
}

bool Write_Batch_Line(TStream& S, const std::string& Line) {
    S.Write(Line.data(), Line.size());
    S.Write("\r\n", 2);
    return S.Status == stOk;
}

std::string Lfn_Batch_Name(const std::string& LongName) {
    std::string kept;
    kept.reserve(LongName.size());
    for (char c : LongName)
        if (!Foreign_In_Long_Name(static_cast<Byte>(c)))
            kept += c;
    if (Dots_Only(kept))
        return "";
    return Percent_Doubled(kept);
}

bool Lfn_Batch_Path_Safe(const std::string& ShortPath) {
    for (char c : ShortPath)
        if (c == '"' || Control_Char(static_cast<Byte>(c)))
            return false;
    for (std::size_t from = 0; from <= ShortPath.size();) {
        std::size_t end = ShortPath.find('\\', from);
        if (end == std::string::npos)
            end = ShortPath.size();
        // The empty name in front of the leading "\" is the drive's root.
        if (end > from && Dots_Only(ShortPath.substr(from, end - from)))
            return false;
        from = end + 1;
    }
    return true;
}

std::string Lfn_Batch_Command(const std::string& ShortPath, const std::string& BatchName) {
    return "ren \"" + Percent_Doubled(ShortPath) + "\" \"" + BatchName + "\"";
}

std::unique_ptr<TLfnBatchFile> TLfnBatchFile::Create_In(const OTargetDir& Dir,
                                                        const std::string& Name, Word BufSize,
                                                        std::string& Why) {
    std::unique_ptr<TLfnBatchFile> f(new TLfnBatchFile(BufSize));
    if (f->Status != stOk) {
        Why = Stream_Error_Text(f->ErrorInfo);
        return nullptr;
    }
    const int fd = Replace_File_At(Dir, Name, Why);
    if (fd < 0)
        return nullptr;
    f->FHandle = fd;
    f->Position = 0;
    f->FileSize = 0;
    return f;
}

bool Finish_Lfn_Batch(TBufStream& S, std::string& Why) {
    S.Flush();
    if (S.Status != stOk) {
        Why = Stream_Error_Text(S.ErrorInfo);
        return false;
    }
    // A device or pipe takes no fsync; what it was given is all it gets.
    if (S.Handle() >= 0 && fsync(S.Handle()) != 0 && errno != EINVAL && errno != EROFS &&
        errno != ENOTSUP) {
        Why = std::strerror(errno);
        return false;
    }
    return true;
}
