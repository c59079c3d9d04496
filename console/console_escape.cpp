#include "console/console_escape.h"

std::string EscapeForConsole(uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    static const char kHex[] = "0123456789abcdef";
    return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
}

std::string EscapeForConsole(std::string_view bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (char c : bytes) {
        escaped += EscapeForConsole(static_cast<uint8_t>(c));
    }
    return escaped;
}
