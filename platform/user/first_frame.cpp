/*
 * Writes the start-up marker at most once per process, and may end the process, at the first wait
 * for input while a window is active.
 */
#include "platform/user/first_frame.h"

#include "platform/user/user.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace user {

void note_waiting_for_input()
{
    static const char* const mode = std::getenv("DRAVIK_FIRST_FRAME");
    static bool noted = false;
    if (!mode || noted || !GetActiveWindow())
        return;
    noted = true;
    std::fputs("dravik: first frame\n", stderr);
    std::fflush(stderr);
    if (std::strcmp(mode, "exit") == 0)
        std::_Exit(EXIT_SUCCESS);
}

} // namespace user
