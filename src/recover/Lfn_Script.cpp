#include "recover/Lfn_Script.h"

#include "util/Dates.h"

std::array<std::string, 5> Lfn_Script_Head(const std::string& Date, const std::string& Time) {
    return {"#!/bin/sh", "# VELLOMAR long name script created: " + Date + " " + Time,
            "# Renames the recovered files and directories to their long names (UTF-8).",
            "# Run it with sh in the directory that holds ROOT. A long name that is taken",
            "# already is left alone; a rename that fails does not stop the others."};
}

bool Write_Lfn_Script_Head(TStream& S) {
    for (const std::string& line : Lfn_Script_Head(Get_System_Date(), Get_System_Time()))
        Write_Script_Line(S, line);
    return S.Status == stOk;
}

bool Write_Script_Line(TStream& S, const std::string& Line) {
    S.Write(Line.data(), Line.size());
    S.Write("\n", 1);
    return S.Status == stOk;
}

std::string Shell_Quoted(const std::string& Text) {
    std::string r = "'";
    r.reserve(Text.size() + 8);
    for (char c : Text) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

std::string Lfn_Script_Command(const std::string& From, const std::string& To) {
    const std::string to = Shell_Quoted(To);
    return "[ -e " + to + " ] || [ -h " + to + " ] || mv -- " + Shell_Quoted(From) + " " + to;
}

std::string Lfn_Script_Path(const std::string& BatchPath) {
    const std::size_t slash = BatchPath.rfind('/');
    const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = BatchPath.rfind('.');
    // A leading dot starts no extension.
    if (dot == std::string::npos || dot <= leaf || BatchPath.substr(dot) == ".sh")
        return BatchPath + ".sh";
    return BatchPath.substr(0, dot) + ".sh";
}
