#pragma once
// A buffered stream on a new temporary file in the temporary directory,
// removed again when the stream is disposed of.

#include <string>

#include "shared/Types.h"
#include "tv/objects/TBufStream.h"

class TTempBufStream : public TBufStream {
public:
    // Creates Get_Temp_Dir() + "~XXXXXXX.TMP" (the hundredths of the day in
    // hex) with a window of ABufSize bytes. The file is made exclusively: a
    // name that exists already is never truncated, the next count of
    // hundredths is tried instead (a bounded number of times). Failures
    // stand in Status and ErrorInfo. InitSize and MaxSize are not used.
    TTempBufStream(Word ABufSize, Longint InitSize, Longint MaxSize);
    // Closes the file and deletes it, even after an error; a file this
    // stream did not create is left alone. Errors of the delete are ignored.
    ~TTempBufStream() override;

    // Full path of the temporary file (the last name tried when none could
    // be made).
    std::string FileName;

private:
    bool Created = false;
};
