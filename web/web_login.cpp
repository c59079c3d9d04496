/*
 * Builds the login link from the web address and the token kept in one state directory, and prints
 * it, on a terminal also as a QR code drawn in text. Failures go to the error stream with exit
 * status 1.
 */
#include "web/web_login.h"

#include <qrencode.h>

#include "web/web_access.h"

namespace {

// The service's own (systemd's StateDirectory=), for `sudo fm77av-keyboard --web-login`.
constexpr const char* kServiceStateDirectory = "/var/lib/fm77av-keyboard";

}  // namespace

// Empty when the library cannot encode the text; the caller then prints just the link.
std::string QrCodeText(const std::string& text) {
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (code == nullptr) {
        return "";
    }
    const int width = code->width;
    const int quiet = 2;  // the light border a camera needs, in modules
    const auto dark = [&](int x, int y) {
        // Outside the symbol counts as light, which draws the border and the half row below an odd
        // height.
        return x >= 0 && y >= 0 && x < width && y < width && (code->data[y * width + x] & 1) != 0;
    };
    // Black on white, set by the terminal's colour codes so a dark theme does not invert it.
    std::string out;
    // Each line of text shows two rows of modules: width 21 gives y from -2 to 22, so 13 lines,
    // the last one's lower half light.
    for (int y = -quiet; y < width + quiet; y += 2) {
        out += "\x1b[30;47m";
        for (int x = -quiet; x < width + quiet; ++x) {
            const bool top = dark(x, y);
            const bool bottom = dark(x, y + 1);
            out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
        }
        out += "\x1b[0m\n";
    }
    QRcode_free(code);
    return out;
}

int RunWebLogin(std::FILE* out, std::FILE* errors, bool terminal) {
    std::string directory = StateDirectory();
    std::string address = directory.empty() ? "" : ReadWebAddress(directory);
    // The user's own directory wins if it has an address. Directory and address change together,
    // since the token is loaded from that directory below.
    if (address.empty() && !ReadWebAddress(kServiceStateDirectory).empty()) {
        directory = kServiceStateDirectory;
        address = ReadWebAddress(directory);
    }
    if (address.empty()) {
        std::fprintf(errors,
                     "fm77av-keyboard: no web panel has run from %s: start one with --web "
                     "[ADDRESS:]PORT (for the service's, run this as root)\n",
                     directory.empty() ? "this user's state directory" : directory.c_str());
        return 1;
    }
    const WebToken token = LoadOrMakeWebToken(directory);
    if (token.token.empty()) {
        std::fprintf(errors, "fm77av-keyboard: %s\n", token.error.c_str());
        return 1;
    }
    if (!token.replaced.empty()) {
        std::fprintf(out, "%s\n", token.replaced.c_str());
    }
    const std::string link = address + "?token=" + token.token;
    std::fprintf(out, "Log in with %s\n", link.c_str());
    if (terminal) {
        std::fputs(QrCodeText(link).c_str(), out);
    }
    std::fprintf(out, "The link logs a browser in for 30 days; keep it to yourself.\n");
    return 0;
}
