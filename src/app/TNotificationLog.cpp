#include "app/TNotificationLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "util/DiskGuard.h"
#include "util/Strings.h"

namespace {

// Lines are at most 255 characters; longer ones are written in two calls.
constexpr std::size_t LOG_LINE_BYTES = 512;

bool Write_All(int Fd, const char* P, std::size_t Bytes) {
    while (Bytes > 0) {
        ssize_t n = write(Fd, P, Bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        P += n;
        Bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

TNotificationLog::EOpen TNotificationLog::Open(const std::string& Name, std::string& Trimmed) {
    // Never cut: a name cut short opens another file.
    Trimmed = rtrim(ltrim(Name));
    Close();  // an error of the close changes nothing for the new log
    if (Trimmed.empty())
        return EOpen::Off;
    Fd = Open_For_Writing(Trimmed, O_WRONLY | O_CREAT | O_CLOEXEC, 0666, true);
    if (Fd < 0) {
        OpenErrno = errno;
        return EOpen::Failed;
    }
    FileName = Trimmed;
    return EOpen::Opened;
}

void TNotificationLog::Write(const std::string& Line) {
    if (Fd < 0)
        return;
    // One write per line of the usual length.
    char line[LOG_LINE_BYTES];
    bool ok;
    if (Line.size() + 2 <= sizeof(line)) {
        std::memcpy(line, Line.data(), Line.size());
        std::memcpy(line + Line.size(), "\r\n", 2);
        ok = Write_All(Fd, line, Line.size() + 2);
    } else {
        ok = Write_All(Fd, Line.data(), Line.size()) && Write_All(Fd, "\r\n", 2);
    }
    if (!ok)
        Close();
}

std::string TNotificationLog::Open_Error() const {
    if (OpenErrno == ESPIPE)
        return "a pipe or socket cannot hold a log";
    return std::strerror(OpenErrno);
}

void TNotificationLog::Close() {
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
    FileName.clear();
}
