// Telling why a COM port did not open, from the open's error code.
#include <windows.h>

#include <string>

#include "serial/port_open_problem.h"
#include "serial_port_win.h"
#include "system_error_text.h"

// Tries a COM port by opening and closing it, and sorts the system's error code into a reason that
// can be shown or recorded. The code itself is kept in the problem, so that SystemErrorText can
// still word the errors that have no reason of their own.
PortOpenProblem ClassifyOpenFailure(const std::string& path, int error) {
    PortOpenProblem problem;
    problem.path = path;
    problem.error = error;
    switch (static_cast<DWORD>(error)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            problem.failure = PortOpenFailure::NoSuchDevice;
            break;
        // A COM port that another program has open answers "access denied".
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            problem.failure = PortOpenFailure::InUse;
            break;
        default:
            problem.failure = PortOpenFailure::OtherError;
            break;
    }
    return problem;
}

PortOpenProblem ProbeDevice(const std::string& path) {
    DWORD error = 0;
    const HANDLE port = OpenComPortExclusive(path, error);
    if (port == INVALID_HANDLE_VALUE) {
        return ClassifyOpenFailure(path, static_cast<int>(error));
    }
    CloseHandle(port);
    PortOpenProblem opened;
    opened.path = path;
    return opened;
}

std::string SystemErrorText(int error) {
    char text[256] = {};
    // The inserts are ignored because no arguments are passed for them. On failure the length is
    // 0, which leaves the text empty.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string words(text, length);
    // System messages end in a period and a line break, while the callers add their own period:
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(error) : words;
}
