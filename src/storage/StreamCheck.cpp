#include "storage/StreamCheck.h"

#include "shared/DrDef.h"
#include "shared/TAppInterface.h"
#include "storage/SwapStream.h"
#include "util/RunError.h"

bool StreamCheck(const TStream* Stream, const std::string& Description) {
    if (Stream != nullptr && Stream->Status == stOk) {
        if (Anwendung != nullptr)
            Anwendung->Notify(Description + " '" + Get_Stream_Name(Stream) +
                              "' successfully installed");
        return true;
    }
    std::string text =
        "ERROR: Installation of " + Description + " '" + Get_Stream_Name(Stream) + "' failed";
    if (Stream != nullptr)
        text += ": " + std::to_string(Stream->Status) + "," + std::to_string(Stream->ErrorInfo);
    if (Anwendung != nullptr)
        Anwendung->Confirm(text, mfError | mfCancelButton);
    RunError(333);
}

bool GetMemCheck(const void* Buf, const std::string& Description, bool stop) {
    if (Buf != nullptr)
        return true;
    if (Anwendung != nullptr)
        Anwendung->Confirm("Low memory " + Description, mfError | mfCancelButton);
    if (stop)
        RunError(334);
    return false;
}
