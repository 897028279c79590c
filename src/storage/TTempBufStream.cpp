#include "storage/TTempBufStream.h"

#include <cerrno>
#include <unistd.h>

#include "storage/SwapStream.h"

namespace {
constexpr Longint HUNDREDTHS_PER_DAY = 24 * 60 * 60 * 100;
// Names tried before giving up: enough for a directory full of leftovers
// of earlier runs.
constexpr int NAME_TRIES = 1000;
} // namespace

// The exclusive create makes a name unique by itself, so no pause for the
// clock to move on is needed: a taken name just gives way to the next count.
TTempBufStream::TTempBufStream(Word ABufSize, Longint, Longint) : TBufStream(ABufSize) {
    if (Status != stOk)
        return;
    const std::string dir = Get_Temp_Dir();
    Longint n = Hundredths_Of_Day();
    for (int attempt = 1;; ++attempt) {
        FileName = dir + Unique_Name_Of(n) + ".TMP";
        int e = Open_File(FileName, stCreate, true);
        if (e == 0) {
            Created = true;
            return;
        }
        if (e != EEXIST || attempt == NAME_TRIES)
            return;
        Reset();
        n = (n + 1) % HUNDREDTHS_PER_DAY;
    }
}

TTempBufStream::~TTempBufStream() {
    // What is still in the window would only be written to be deleted.
    Drop_Window();
    Close_File();
    if (Created)
        unlink(FileName.c_str());
}
