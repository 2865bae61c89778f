// The sample card program's entry, as DRAVIK10's: the program's module and data segment, then the
// program shell's start-up (window classes, routine binding, expression code) around the main flow.
//
//   sample_card [record file]
//
// The record file receives the order card's variables when the program ends (standard output without
// one). DRAVIK_BACKEND chooses the screen (sdl or headless; a display makes it sdl), and
// DRAVIK_INPUT_SCRIPT names a recorded input script that the screen replays.
#include "examples/sample_card/flow.h"
#include "platform/backend/backend.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (!std::getenv("DRAVIK_BACKEND") && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")))
        backend::select_backend(backend::BackendKind::Sdl);
    std::string record = argc > 1 ? argv[1] : "";
    kernel::set_command_tail_from_arguments(argc, argv);

    shell::StartUp start = sample::sample_start_up();
    if (!start.instance)
        return EXIT_FAILURE;
    start.command_line = kernel::far_of(kernel::command_tail());
    start.show_state = SW_SHOWNORMAL;
    start.main_flow = [&record] { sample::main_flow(record); };
    if (shell::run_program(start) != 1) {
        std::fputs("sample_card: start-up did not complete\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
