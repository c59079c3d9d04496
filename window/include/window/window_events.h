// What the platform layer has to say that is no fatal error: the OpenGL format the window got,
// and a file chooser that is not there or failed (a cancel is no news). The program's console
// sink prints these; window/ prints only what ends the program.
#pragma once

#include <string>
#include <variant>

namespace WindowEvents {

struct GlFormatChosen {
    int depthBits = 0;
    int stencilBits = 0;
};
// Neither zenity nor kdialog is installed.
struct FileChooserMissing {};
// It could not be started: the system's reason.
struct FileChooserNotStarted {
    std::string reason;
};
// `program` ended with `status`, which is no answer and no cancel.
struct FileChooserFailed {
    std::string program;
    int status = 0;
};
// The Windows dialog failed with a common-dialog error code.
struct FileChooserDialogFailed {
    unsigned long error = 0;
};

}  // namespace WindowEvents

using WindowEvent =
    std::variant<WindowEvents::GlFormatChosen, WindowEvents::FileChooserMissing,
                 WindowEvents::FileChooserNotStarted, WindowEvents::FileChooserFailed,
                 WindowEvents::FileChooserDialogFailed>;
