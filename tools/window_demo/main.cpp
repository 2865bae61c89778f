// Opens a few windows in the SDL2 window to try the window manager by hand: move and size them by
// their frames, minimize and maximize them, click the children to focus them. Closing the main window
// (or the display) ends the program.
#include "platform/backend/backend.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "tools/window_demo/demo_windows.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    backend::select_backend(headless ? backend::BackendKind::Headless : backend::BackendKind::Sdl);
    user::start();
    if (!headless && user::headless())
        std::fprintf(stderr, "window_demo: no display; running on the headless screen\n");
    demo::open_demo_windows();
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    user::shutdown();
    return 0;
}
