#pragma once
// DOS-style error codes for messages and stream ErrorInfo.

// 2 file not found, 3 path not found (a directory of the path is missing),
// 4 too many open files, 5 access denied (EACCES, EPERM, EROFS); any other
// error 100 + its errno value. Path, when given, tells 2 from 3 for ENOENT.
int Dos_Error_From_Errno(int Errno, const char* Path = nullptr);
