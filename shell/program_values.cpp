/*
 * One function-local static set of values, built on the first call.
 */
#include "shell/program_values.h"

namespace shell {

ProgramValues& program_values()
{
    static ProgramValues values;
    return values;
}

} // namespace shell
