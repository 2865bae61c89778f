// DRAVIK10: the program entry.
//
// The host's main stands for the system's program entry: it keeps the command tail, registers the
// program's module and data segment, and runs the program shell with the instance, no previous
// instance (every copy of the program runs in a process of its own, so none finds another copy's
// classes), the command line and the normal show state.
//
// Exit status: the entry's result follows the system's rule (1 after a normal run, 0 when start-up
// failed); the process turns it into the host's rule, 0 after a normal run and 1 when start-up
// failed, so that scripts and the test suite see a failed start as a failure.
#include "platform/backend/backend.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/segments.h"
#include "platform/user/user.h"
#include "shell/program_module.h"
#include "shell/start_up.h"

#include <cstdio>
#include <cstdlib>

namespace {

// FIXME: The application's main flow (reading the configuration cardfile, opening the main window and
// building the screen from cards) is not part of the program yet. Until it is, a program whose routines
// all bound says so and ends as a user who left at once would.
void main_flow() { std::fputs("dravik10: the application's screens are not part of this build yet.\n", stderr); }

// A desktop program shows its screen in a window when there is a display to show it on; the headless
// screen stays for scripted runs, and DRAVIK_BACKEND chooses either way.
void choose_screen()
{
    if (std::getenv("DRAVIK_BACKEND"))
        return;
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        backend::select_backend(backend::BackendKind::Sdl);
}

} // namespace

int main(int argc, char** argv)
{
    choose_screen();
    kernel::set_command_tail_from_arguments(argc, argv);
    shell::ProgramModule program = shell::load_program_module();
    if (!program.instance)
        return EXIT_FAILURE;

    shell::StartUp start;
    start.instance = program.instance;
    start.previous_instance = 0;
    start.command_line = kernel::far_of(kernel::command_tail());
    start.show_state = SW_SHOWNORMAL;
    start.resources = program.instance;
    start.data = program.data;
    start.text_stack = program.text_stack;
    start.main_flow = main_flow;
    if (shell::run_program(start) != 1) {
        // On the headless screen nobody sees the message box that said why, so the host hears it too.
        std::fputs("dravik10: start-up did not complete (DRAVIK_BACKEND=sdl shows the message)\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
