#pragma once
// The recovery file: the six characters "VELL32" (no length byte), then the
// drive object (type 1500) as one stream object, then what the recovery
// found beyond it (recover/RecoveryExtension.h), where there is any, then
// the checksum of all of it (recover/RecoveryChecksum.h). Written and read
// through a buffered file stream with a 1024-byte buffer.

#include <functional>
#include <memory>
#include <string>

#include "shared/Types.h"
#include "ui/TDrive.h"

// The signature at the start of every recovery file.
inline constexpr char RECOVERY_SIGNATURE[] = "VELL32";
// The buffer of the file stream of a recovery file, in bytes.
constexpr Word RECOVERY_BUFFER_SIZE = 1024;

// Writes Drive to the recovery file Path. The file is written under a new
// name beside it (its name, cut to 240 bytes, + ".~" + six hex digits, made
// exclusively: an existing file is never taken for it), flushed
// to the disk and renamed to Path only when whole: until then a file at Path
// is untouched, and on a failure the new file is removed again. The new file
// takes an old one's owner (where allowed) and permissions. Symbolic links
// are followed: the file a link leads to is replaced and the link stays. A
// name that is no regular file (a device) is written in place, without the
// checksum, as a device cannot be loaded from.
// Never written onto the disk being recovered: Error is then
// Refused_On_Protected_Disk(Path). False with Error set when the stream
// fails: "Error (" + status + "," + error information + ") initializing
// file " + Path when no file can be created (nothing written; an existing
// file this user may not write, links that go round), "... writing file " +
// Path when a write, the flush to the disk or the rename fails. Drive is
// not changed. Created, when given, is called once the new file exists and
// before anything is written.
bool Write_Recovery_File(const std::string& Path, const TDrive& Drive, std::string& Error,
                         const std::function<void()>& Created = {});

// Reads the drive object of the recovery file Path, opened read-only. True
// with Out the loaded drive (no sector source, Drive 255: the caller
// attaches one) and the walk control reset. False with Out untouched and
// Error one of "File does not exist.", "" (the file cannot be opened),
// "This is not a VELL32 recovery file!", "The recovery file is damaged"
// (its bytes disagree with its checksum, checked before the drive object is
// read, or the checksum itself is damaged), "Loading of previous recovery
// failed!" (the object is missing or damaged, or the file is cut short) or
// "ERROR: The parameters of the selected drive are different from the
// previous recovery" (its TotalSectors is not TotalSectors; the loaded
// object is discarded). A file without the checksum (of the original
// program or an older build) loads as before.
// Recognised, when given, is called once the signature has been read and
// before the drive object is.
bool Read_Recovery_File(const std::string& Path, Longint TotalSectors, std::unique_ptr<TDrive>& Out,
                        std::string& Error, const std::function<void()>& Recognised = {});
