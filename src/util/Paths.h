#pragma once
// Wildcard matching of 8.3 names and POSIX directory paths.
//
// Paths are kept whole (no cut at 79 characters) and never upper-cased: on
// Linux a shorter or re-cased path names another file.

#include <string>

// Whether two name parts match, "*" and "?" allowed on both sides. Both are
// trimmed of blanks and upper-cased first. "*" accepts everything from its
// place on; "?" accepts any one character, not a missing one.
bool Match(const std::string& s1, const std::string& s2);
// Whether the file name Name matches Mask: the name parts (up to the last
// ".", at most 8 characters) and the extensions (at most 3 characters after
// that dot) match each other; directories are ignored. "*.*" matches every
// name, "*" only names without an extension.
bool Match_Mask(const std::string& Mask, const std::string& Name);
// Path made absolute against the current directory, without requiring it to
// exist: "." and ".." and repeated "/" resolved lexically, a trailing "/"
// dropped except for "/" itself. "" gives the current directory.
std::string FExpand(const std::string& Path);
// True when FileName is not empty and names something other than a directory
// that opens for reading and closes without error.
bool FileExists(const std::string& FileName);
// PathValid of DirName.
bool DirExists(const std::string& DirName);
// True when the expanded Path exists and is a directory (symbolic links
// followed).
bool PathValid(const std::string& Path);
// True for the root "/" only: there are no drive letters.
bool DriveValid(char D);
// The parent of P: "" for "" and "/"; one trailing "/" is removed, then
// everything from the last "/" on; the parent of "/a" is "/", of "a" is "".
std::string Stripped(const std::string& P);
// Creates every missing directory of P (expanded; mode 0777 less the umask).
// True when P then is a directory: at once for an existing one; false for ""
// or when a component is not a directory or cannot be made (none is made on
// a disk being read).
bool Force_Path(const std::string& P);
