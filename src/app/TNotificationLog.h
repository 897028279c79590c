#pragma once
// The log file of the application: a DOS text file, one line per Notify,
// written through at once (the log is complete up to a crash). Shared by the
// full-screen application and the console host.

#include <string>

class TNotificationLog {
public:
    enum class EOpen { Off, Opened, Failed };

    TNotificationLog() = default;
    ~TNotificationLog() { Close(); }
    TNotificationLog(const TNotificationLog&) = delete;
    TNotificationLog& operator=(const TNotificationLog&) = delete;

    // Closes the open log, then creates the file Name (never cut: a name cut
    // short opens another file; trimmed, never upper-cased: Linux names are
    // case-sensitive), replacing an earlier one. Off for an empty name; Failed when the file
    // cannot be created (the log stays off). Trimmed gets the name used.
    EOpen Open(const std::string& Name, std::string& Trimmed);
    // Writes Line and CR LF; a write error turns the log off for good.
    void Write(const std::string& Line);
    void Close();

    bool Is_Open() const { return Fd >= 0; }
    // The name of the open log; empty while it is off.
    const std::string& Name() const { return FileName; }
    // Why the last Open failed, for the message.
    std::string Open_Error() const;

private:
    int Fd = -1;
    int OpenErrno = 0;
    std::string FileName;
};
