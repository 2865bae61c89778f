/*
 * Keeps the command tail in one static buffer that is registered as a segment on its first use, so
 * its far address never changes. Both setters copy into that buffer and cut the text to the limit.
 */
#include "platform/kernel/command_line.h"

#include "platform/kernel/segments.h"

#include <algorithm>
#include <cstring>

namespace kernel {
namespace {

// The tail and its terminating zero, registered once as a segment.
char* tail_buffer()
{
    // The extra byte holds the terminator after a tail of the full length.
    static char buffer[kCommandTailLimit + 1] = {};
    static bool registered = false;
    if (!registered) {
        add_segment(buffer, sizeof buffer);
        registered = true;
    }
    return buffer;
}

} // namespace

void set_command_tail(std::string_view tail)
{
    char* buffer = tail_buffer();
    // A 300-character tail keeps only its first 126 characters.
    size_t n = std::min(tail.size(), kCommandTailLimit);
    std::memcpy(buffer, tail.data(), n);
    buffer[n] = '\0';
}

void set_command_tail_from_arguments(int argc, const char* const* argv)
{
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        // A blank goes only between arguments, so argc of 1 leaves an empty tail.
        if (i > 1)
            tail += ' ';
        tail += argv[i] ? argv[i] : "";
    }
    set_command_tail(tail);
}

const char* command_tail() { return tail_buffer(); }

} // namespace kernel
