// Standard input and output as they are: whether standard output is a terminal, and reading
// standard input whole.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "window/tw.h"

bool TwConsoleIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

bool TwReadStandardInput(size_t limit, std::vector<uint8_t>& bytes, std::string& problem) {
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            problem = std::strerror(errno);
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > limit) {
            problem = "the text is too large to type";
            bytes.clear();
            return false;
        }
    }
}
