#pragma once
// The recovery file: the six characters "VELL32" (no length byte), then the
// drive object (type 1500) as one stream object, then what the recovery
// found beyond it (recover/RecoveryExtension.h), where there is any. Written
// and read through a buffered file stream with a 1024-byte buffer.

#include <functional>
#include <memory>
#include <string>

#include "shared/Types.h"
#include "ui/TDrive.h"

// The signature at the start of every recovery file.
inline constexpr char RECOVERY_SIGNATURE[] = "VELL32";
// The buffer of the file stream of a recovery file, in bytes.
constexpr Word RECOVERY_BUFFER_SIZE = 1024;

// Creates Path (an existing file is replaced) and writes Drive into it.
// False with Error set when the stream fails: "Error (" + status + "," +
// error information + ") initializing file " + Path when the file cannot be
// created (nothing written), "... writing file " + Path when a write fails
// (the file is incomplete). Drive is not changed. Created, when given, is
// called once the file exists and before anything is written.
bool Write_Recovery_File(const std::string& Path, const TDrive& Drive, std::string& Error,
                         const std::function<void()>& Created = {});

// Reads the drive object of the recovery file Path, opened read-only. True
// with Out the loaded drive (no sector source, Drive 255: the caller
// attaches one) and the walk control reset. False with Out untouched and
// Error one of "File does not exist.", "" (the file cannot be opened),
// "This is not a VELL32 recovery file!", "Loading of previous recovery
// failed!" (the object is missing or damaged) or "ERROR: The parameters of
// the selected drive are different from the previous recovery" (its
// TotalSectors is not TotalSectors; the loaded object is discarded).
// Recognised, when given, is called once the signature has been read and
// before the drive object is.
bool Read_Recovery_File(const std::string& Path, Longint TotalSectors, std::unique_ptr<TDrive>& Out,
                        std::string& Error, const std::function<void()>& Recognised = {});
