// The program's command tail: the text after the program's name on its command line, kept for the
// program as DOS kept it in the program segment prefix. The routine libraries read it back
// (GET_COMMAND_LINE) and the program receives its address at start-up.
#pragma once

#include <string>
#include <string_view>

namespace kernel {

// The tail holds at most this many characters, as the program segment prefix did; longer text is cut.
constexpr size_t kCommandTailLimit = 126;

// Keeps the text as the command tail.
void set_command_tail(std::string_view tail);
// Keeps the host's arguments after the program name, joined by single blanks, as the tail.
void set_command_tail_from_arguments(int argc, const char* const* argv);
// The command tail, zero-terminated. It lives in a registered segment, so its far address can be handed
// to the program; the address stays the same for the life of the process.
const char* command_tail();

} // namespace kernel
