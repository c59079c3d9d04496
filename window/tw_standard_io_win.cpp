// Standard input and output on Windows: whether standard output is a terminal, and standard
// input read whole in binary mode, so CR LF and Ctrl+Z reach the typing as they were written.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "window/tw.h"

bool TwConsoleIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

bool TwReadStandardInput(size_t limit, std::vector<uint8_t>& bytes, std::string& problem) {
    bytes.clear();
    _setmode(_fileno(stdin), _O_BINARY);
    uint8_t buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > limit) {
            problem = "the text is too large to type";
            bytes.clear();
            return false;
        }
        if (got < sizeof buffer) {
            if (std::ferror(stdin)) {
                problem = std::strerror(errno);
                bytes.clear();
                return false;
            }
            return true;
        }
    }
}
