#include "nfs/LfnBatch.h"

#include "shared/Types.h"
#include "util/Dates.h"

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
    return Percent_Doubled(kept);
}

bool Lfn_Batch_Path_Safe(const std::string& ShortPath) {
    for (char c : ShortPath)
        if (c == '"' || Control_Char(static_cast<Byte>(c)))
            return false;
    return true;
}

std::string Lfn_Batch_Command(const std::string& ShortPath, const std::string& BatchName) {
    return "ren \"" + Percent_Doubled(ShortPath) + "\" \"" + BatchName + "\"";
}
