/*
 * Reads the two separators from the [intl] profile section into two-byte buffers, so each keeps at
 * most one character, and a missing key gives its default.
 */
#include "shell/number_separators.h"

#include "platform/kernel/profile.h"

namespace shell {

NumberSeparators read_number_separators()
{
    NumberSeparators s;
    GetProfileString("intl", "sThousand", ",", s.thousands, sizeof s.thousands);
    GetProfileString("intl", "sDecimal", ".", s.decimal, sizeof s.decimal);
    return s;
}

} // namespace shell
