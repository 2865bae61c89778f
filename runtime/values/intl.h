// The international characters that the value conversions honour: the thousands separator, the
// decimal separator and the currency symbol, from the [intl] section of the user's profile.
#pragma once

namespace tav {

struct IntlChars {
    char thousands = ','; // 0: numbers are shown without thousands separators
    char decimal = '.';
    char currency = '$'; // 0: numbers are shown without a currency symbol
};

// The characters as last read; the first use reads them from the profile.
const IntlChars& intl_chars();

// Reads [intl] sThousand, sDecimal and sCurrency again, one character each (the defaults "," "." "$"
// when a key is missing). The library's start-up calls this; a program that changed the settings may
// call it to see the change. An empty decimal separator keeps ".", since numbers could not be read
// back without one.
void load_intl_chars();

// Uses the given characters until the next load (for the routine libraries' own settings and tests).
void set_intl_chars(const IntlChars& chars);

} // namespace tav
