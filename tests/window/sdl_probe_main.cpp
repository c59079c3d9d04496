// A small program on the SDL backend for the backend tests: opens the window, reports what it
// got and draws with immediate-mode OpenGL, then ends. With "keys" it reports instead the first
// key press the key handler hears of, and the key's state after that pump.
#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/console_sink.h"
#include "link_probe.h"
#include "window/tw.h"

namespace {

void PrintPixel(const char* name, int x, int y) {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    printf("%s %d %d %d\n", name, rgba[0], rgba[1], rgba[2]);
}

// The handler's view: the key and character queued, whether the key still reads down (the events
// after the press, its release too, not yet taken), and whether SDL itself is still inside its
// pump (it has not yet handled the release it read with the press).
void PrintKeyQueued(void* heard) {
    const int key = TwReadKey();
    const int character = TwReadChar();
    printf("heard key %d char %d held %d in SDL's pump %d\n", key, character, TwIsKeyDown(key),
           SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_A]);
    fflush(stdout);
    *static_cast<bool*>(heard) = true;
}

// Pumps every 200 ms, so that a press and its release sent together are taken in one pump.
int ReportKeys() {
    LinkProbeOpenAndCheckExposure();
    bool heard = false;
    TwSetKeyQueuedHandler(PrintKeyQueued, &heard);
    printf("ready\n");
    fflush(stdout);
    for (int i = 0; i < 300 && !heard; ++i) {
        usleep(200 * 1000);
        TwPollEvents();
    }
    printf("after the pump: held %d\n", TwIsKeyDown(TWKEY_A));
    return heard ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "keys") == 0) {
        return ReportKeys();
    }
    const ConsoleSink console;  // what the window says as it opens, as the program prints it
    const int firstExposure = LinkProbeOpenAndCheckExposure();
    printf("exposure %d %d\n", firstExposure, TwCheckExposure());
    int width = 0;
    int height = 0;
    TwGetWindowSize(width, height);
    printf("size %d %d\n", width, height);

    // A solid 16 x 24 bitmap in red whose lower-left corner is at (100, 200) in window
    // coordinates (y downwards): it covers x 100..115 and y 177..200.
    static unsigned char solid[24 * 4];
    for (unsigned char& byte : solid) {
        byte = 0xFF;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 0, 0);
    glRasterPos2i(100, 200);
    glBitmap(16, 24, 0.0f, 0.0f, 16.0f, 0.0f, solid);
    PrintPixel("inside", 108, height - 1 - 190);
    PrintPixel("outside", 108, height - 1 - 220);

    // Text moves the raster position one 16-pixel cell per byte.
    float before[4] = {};
    float after[4] = {};
    glRasterPos2i(10, 50);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
    TwDrawText16x24("AB\x0A\xB1");
    glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
    printf("advance %d\n", static_cast<int>(after[0] - before[0] + 0.5f));

    TwSwapBuffers();
    TwPollEvents();
    printf("done\n");
    return 0;
}
