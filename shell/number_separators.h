// The characters with which the program writes and reads numbers: the thousands separator and the
// decimal separator, from the [intl] section of the user's profile.
#pragma once

namespace shell {

// Each holds one character and its terminating zero; an empty profile value leaves it empty.
struct NumberSeparators {
    char thousands[2] = { ',', '\0' };
    char decimal[2] = { '.', '\0' };
};

// Reads [intl] sThousand (default ",") and sDecimal (default "."), at most one character each.
NumberSeparators read_number_separators();

} // namespace shell
