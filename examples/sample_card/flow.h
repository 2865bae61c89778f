// The sample card program's module and flow.
#pragma once

#include "shell/start_up.h"

#include <string>

namespace sample {

// Registers the program's module ("SAMPLE.EXE", with the resources its sources were compiled into)
// and makes its data segment from the compiled image. Instance 0 when there is no memory.
shell::StartUp sample_start_up();

// The main flow: the order card in the main window until the user is done with it. When it ends, the
// card's variables are written as "name=value" lines to `record_path` (standard output when empty).
void main_flow(const std::string& record_path);

} // namespace sample
