// For the shell's tests: the headless screen started afresh, with the program's values of a fresh start
// for the given module and its window classes registered.
#pragma once

#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include "shell/program_values.h"
#include "shell/window_classes.h"

#include <gtest/gtest.h>

namespace shell::testing {

// Gives the headless screen; fails the test (and gives null) when the window classes are not registered.
inline backend::HeadlessBackend* start_program_screen(HINSTANCE instance)
{
    backend::select_backend(backend::BackendKind::Headless);
    user::shutdown();
    user::start();
    program_values() = {};
    program_values().instance = instance;
    program_values().show_state = SW_SHOWNORMAL;
    EXPECT_TRUE(register_window_classes(instance));
    return user::headless();
}

} // namespace shell::testing
